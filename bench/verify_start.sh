#!/usr/bin/env bash
# What checking a replay costs: `mipo-sim --replay` of a 12-minute session (twelve-minutes.replay
# beside this script: 43,200 frames, 55 runs on the four difficulties) against an empty program
# linked with SDL2, built here, in CPU time, side by side; then the same session through
# `mipo-scores verify`, and mipo-sim's start alone (--frames 0). CPU time is perf's task-clock
# over 20 runs (perf stat -e task-clock -r 20) when perf may count, else the children's user and
# system time of each of 20 runs (wait4's rusage); the script says which.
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

if perf stat -e task-clock true >/dev/null 2>&1; then
  how="perf stat -e task-clock -r $runs"
  cpu_ms() {
    perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {printf "%.2f", $1}'
  }
else
  how="each run's rusage (wait4) over $runs runs, perf may not count here"
  cpu_ms() {
    python3 - "$runs" "$@" <<'EOF'
import os, sys
runs, command = int(sys.argv[1]), sys.argv[2:]
null = os.open(os.devnull, os.O_WRONLY)
quiet = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
total = 0.0
for _ in range(runs):
    child = os.posix_spawn(command[0], command, os.environ, file_actions=quiet)
    usage = os.wait4(child, 0)[2]
    total += usage.ru_utime + usage.ru_stime
print("%.2f" % (total * 1000 / runs))
EOF
  }
fi

cd "$work"
"$build/mipo-sim" --replay "$replay" >/dev/null || { echo "the replay does not pass" >&2; exit 1; }
floor=$(cpu_ms "$work/sdl-floor")
sim=$(cpu_ms "$build/mipo-sim" --replay "$replay")
echo "CPU time, $how:"
echo "  empty program linked with SDL2:  $floor ms"
echo "  mipo-sim --replay, 12 minutes:   $sim ms ($(awk -v a="$sim" -v b="$floor" 'BEGIN {printf "%.2f", a / b}') x)"
if [[ -x $build/server/mipo-scores ]]; then
  echo "  mipo-scores verify, the same:    $(cpu_ms "$build/server/mipo-scores" verify "$replay") ms"
fi
echo "  mipo-sim's start (--frames 0):   $(cpu_ms "$build/mipo-sim" --replay "$replay" --frames 0) ms"
