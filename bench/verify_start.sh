#!/usr/bin/env bash
# What checking a replay costs: `mipo-sim --replay` of a 12-minute session (twelve-minutes.replay
# beside this script: 43,200 frames, 55 runs on the four difficulties) against an empty program
# linked with SDL2, built here, in CPU time, side by side; then the same session through
# `mipo-scores verify`; mipo-sim's start alone (--frames 0), with loading the program (--help,
# beside an empty program linked as it is) and reading the replay (the start less the start on a
# 256-byte replay) apart; and the frames alone (the whole less the start). CPU time is the median
# of 20 runs (100 for the start's parts), each counted by perf's task-clock when perf may count,
# else by the child's user and system time (wait4's rusage); the script says which.
#
#   bash bench/verify_start.sh [build folder]           (default: build)
#   bash bench/verify_start.sh record [build folder]    records the session anew
set -euo pipefail
cd "$(dirname "$0")/.."
record=false
if [[ ${1:-} == record ]]; then
  record=true
  shift
fi
build=$(realpath "${1:-build}")
replay=$PWD/bench/twelve-minutes.replay
runs=20
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/deta"
for asset in deta/*; do
  if [[ -f $asset && $(basename "$asset") != deta.dat ]]; then ln -s "$PWD/$asset" "$work/deta/"; fi
done

if $record; then
  # 80 runs chosen from the title, each on the next difficulty, jumped through at a pace of its
  # own with a slide now and then, ended with Escape; cut at 12 minutes.
  {
    for ((run = 0; run < 80; run++)); do
      printf '9\n1 Z\n8\n'
      for ((down = 0; down < run % 4; down++)); do printf '1 Down\n8\n'; done
      printf '1 Z\n'
      gap=$((6 + run % 7))
      for ((hop = 0; hop < 700 / (gap + 12); hop++)); do
        printf '12 Z\n%d\n' "$gap"
        if ((hop % 9 == 4)); then printf '20 Down\n'; fi
      done
      printf '1 Esc\n'
    done
  } >"$work/session.keys"
  (cd "$work" && "$build/mipo-sim" --seed 12 --keys session.keys --frames 43200 --record)
  cp "$work"/deta/replays/*.replay "$replay"
  echo "recorded $replay"
  exit 0
fi

printf '#include <SDL.h>\nint main(int, char**) {\n  SDL_version v;\n  SDL_GetVersion(&v);\n  return v.major == 0;\n}\n' \
  >"$work/floor.cpp"
# shellcheck disable=SC2046
c++ -O2 "$work/floor.cpp" -o "$work/sdl-floor" $(pkg-config --cflags --libs sdl2)
printf 'int main() { return 0; }\n' >"$work/empty.cpp"
# Linked as mipo-sim is when optimised (programs/sim/CMakeLists.txt): C++'s runtime inside.
c++ -O2 "$work/empty.cpp" -o "$work/empty" -static-libstdc++ -static-libgcc

if perf stat -e task-clock true >/dev/null 2>&1; then
  how="the median of $runs runs (100 for the start's parts), each by perf stat -e task-clock"
  cpu_ms() {
    for ((run = 0; run < runs; run++)); do
      # A replay cut short by --frames exits 3: its time counts all the same.
      { perf stat -x, -e task-clock "$@" 2>&1 >/dev/null || true; } | awk -F, '/task-clock/ {print $1}'
    done | sort -g | awk '{ms[NR] = $1} END {printf "%.2f", (ms[int((NR + 1) / 2)] + ms[int(NR / 2) + 1]) / 2}'
  }
else
  how="the median of $runs runs (100 for the start's parts), each by its rusage (wait4), perf may not count here"
  cpu_ms() {
    python3 - "$runs" "$@" <<'EOF'
import os, statistics, sys
runs, command = int(sys.argv[1]), sys.argv[2:]
null = os.open(os.devnull, os.O_WRONLY)
quiet = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
times = []
for _ in range(runs):
    child = os.posix_spawn(command[0], command, os.environ, file_actions=quiet)
    usage = os.wait4(child, 0)[2]
    times.append(usage.ru_utime + usage.ru_stime)
print("%.2f" % (statistics.median(times) * 1000))
EOF
  }
fi
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a - b}'; }

small=$PWD/tests/replays/two-runs.replay
frames=$(awk '$2 == "frames" {print $3; exit}' "$replay")
cd "$work"
"$build/mipo-sim" --replay "$replay" >/dev/null || { echo "the replay does not pass" >&2; exit 1; }
floor=$(cpu_ms "$work/sdl-floor")
sim=$(cpu_ms "$build/mipo-sim" --replay "$replay")
echo "CPU time, $how:"
echo "  empty program linked with SDL2:  $floor ms"
echo "  mipo-sim --replay, 12 minutes:   $sim ms ($(ratio "$sim" "$floor") x)"
if [[ -x $build/server/mipo-scores ]]; then
  echo "  mipo-scores verify, the same:    $(cpu_ms "$build/server/mipo-scores" verify "$replay") ms"
fi
# The starts' parts are differences of a few tenths of a millisecond: more runs, for a steady
# median.
start=$(runs=100 cpu_ms "$build/mipo-sim" --replay "$replay" --frames 0)
small_start=$(runs=100 cpu_ms "$build/mipo-sim" --replay "$small" --frames 0)
loading=$(runs=100 cpu_ms "$build/mipo-sim" --help)
empty=$(runs=100 cpu_ms "$work/empty")
echo "  mipo-sim's start (--frames 0):   $start ms"
echo "    loading it (--help):           $loading ms (an empty program linked as it is: $empty ms)"
echo "    reading the replay:            $(minus "$start" "$small_start") ms (the start less the start on a 256-byte replay)"
frames_ms=$(minus "$sim" "$start")
echo "  the frames alone:                $frames_ms ms, $(awk -v t="$frames_ms" -v n="$frames" 'BEGIN {printf "%.0f", t * 1e6 / n}') ns a frame of $frames (the whole less the start)"
