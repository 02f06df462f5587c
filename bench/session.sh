#!/usr/bin/env bash
# Measures the real game in a window and prints one table: each target, the game's figure
# (min / median / max of the runs), the reference program's figure from the same run, and the
# ratio of the medians.
#
#   bash bench/session.sh [build folder]      (default: build; run from any clone)
#
# Environment: MIPO_BENCH_RUNS (5), MIPO_BENCH_SECONDS (measured seconds per session, 25),
# MIPO_BENCH_SCALES (the window sizes, as --scale, both programs alike: "1 3", the 400 x 300
# picture as it is and what a 1920 x 1080 screen gets). The sessions take turns: each run plays
# the game and the reference at every scale, one after the other.
#
# The reference (bench/reference.cpp) is the floor: SDL's present path at 60 Hz and the game's
# audio device with a callback, and nothing else.
# Each session starts the program under a private Xvfb with bench/probe.cpp preloaded: it
# times every present and every audio buffer, counts heap allocations, and reports CPU time
# and peak memory over the measured stretch. The game plays Normal runs driven by xdotool:
# jumps every 0.6 s, Escape after 8 s, then a new Normal run; the reference gets the same
# keys. Sound goes to SDL's disk driver (a real-time device writing into /dev/null). Launch is
# timed from just before exec to the first frame, with that device and with the machine's own
# (here: no sound device at all).
# Then mipo-bench (Google Benchmark) times PlayEffect and the text, 5 repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
runs=${MIPO_BENCH_RUNS:-5}
seconds=${MIPO_BENCH_SECONDS:-25}
scales=${MIPO_BENCH_SCALES:-1 3}
# Both programs run at a real-time priority when the machine allows it (MIPO_BENCH_RT=0 turns it
# off): the frame intervals then measure the programs, not the other tenants of the machine.
realtime=()
if [[ ${MIPO_BENCH_RT:-1} != 0 ]] && chrt -f 10 true 2>/dev/null; then realtime=(chrt -f 10); fi
probe=$build/libmipo-probe.so
for file in "$build/mipo" "$build/mipo-reference" "$build/mipo-bench" "$probe"; do
  [[ -e $file ]] || { echo "session.sh: $file is missing: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

press() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
  sleep 0.2
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Normal runs with a jump every 0.6 s until `seconds` have passed, in the focused window. Runs end on Escape after 8 s
# (or earlier, lives gone: the jumps then pass the menu into an Easy run until the Escape).
play() {
  local end=$(($(now_ms) + seconds * 1000))
  while (($(now_ms) < end)); do
    press z
    press Down
    press z
    local run_end=$(($(now_ms) + 8000))
    while (($(now_ms) < run_end && $(now_ms) < end)); do press z 0.25 && sleep 0.15; done
    press Escape
  done
}

# start NAME PROGRAM CAPTION AUDIO SCALE: starts PROGRAM in a fresh folder, waits for its window.
start() {
  local name=$1 program=$2 caption=$3 audio=$4 scale=$5
  local dir=$work/$name
  mkdir -p "$dir/deta"
  for asset in "$root"/deta/*; do
    [[ $(basename "$asset") == deta.dat ]] || ln -s "$asset" "$dir/deta/"
  done
  (
    cd "$dir"
    if [[ $audio == disk ]]; then
      export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
    else
      unset SDL_AUDIODRIVER
    fi
    export LD_PRELOAD=$probe MIPO_PROBE_OUT=$dir/probe.txt
    local options=(--scale "$scale")
    # The game shows its window black before loading; its first frame is the second present.
    [[ $caption == mipo ]] && export MIPO_PROBE_FIRST=2
    MIPO_PROBE_T0=$(date +%s%N) exec "${realtime[@]}" "$program" "${options[@]}" >"$dir/log" 2>&1
  ) &
  app_pid=$!
  window=""
  for _ in $(seq 200); do
    grep -q '^launch_ms=' "$dir/probe.txt" 2>/dev/null &&
      window=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -1) &&
      [[ -n $window ]] && break
    sleep 0.05
  done
  [[ -n $window ]] || { echo "session.sh: $name showed no window" >&2; cat "$dir/log" >&2; exit 1; }
}

finish() {
  kill -TERM "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# session NAME PROGRAM CAPTION SCALE: one measured session of `seconds`.
session() {
  local name=$1 program=$2 caption=$3 scale=$4
  start "$name" "$program" "$caption" disk "$scale"
  xdotool windowfocus --sync "$window"
  sleep 1
  kill -USR1 "$app_pid"
  # The reference gets the same keys (it ignores them): xdotool and the X server then cost the
  # machine the same in both sessions.
  play
  kill -USR2 "$app_pid"
  for _ in $(seq 100); do grep -q '^underruns=' "$work/$name/probe.txt" && break; sleep 0.05; done
  finish
}

for ((i = 1; i <= runs; i++)); do
  echo "session $i of $runs ..." >&2
  for scale in $scales; do
    session "game${scale}x$i" "$build/mipo" mipo "$scale"
    session "ref${scale}x$i" "$build/mipo-reference" mipo-reference "$scale"
  done
  start "quiet$i" "$build/mipo" mipo none 1
  finish
  start "refquiet$i" "$build/mipo-reference" mipo-reference none 1
  finish
done

echo "mipo-bench ..." >&2
LD_PRELOAD=$probe "$build/mipo-bench" --benchmark_repetitions=5 --benchmark_min_time=0.5 \
  --benchmark_format=csv >"$work/bench.csv" 2>/dev/null

# values PREFIX KEY: the KEY figure of every run whose folder starts with PREFIX.
values() {
  for ((i = 1; i <= runs; i++)); do
    grep "^$2=" "$work/$1$i/probe.txt" | tail -1 | cut -d= -f2
  done
}

# bench NAME COLUMN: the column of every repetition of a mipo-bench benchmark.
bench() {
  awk -F, -v name="\"$1\"" -v column="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == column || $i == "\"" column "\"") c = i; next }
    $1 == name && c { print $c }' "$work/bench.csv"
}

# stats [FORMAT]: "min / median / max" of the numbers on standard input, then "|" and the
# median alone.
stats() {
  sort -g | awk -v f="${1:-%.4g}" '{ v[NR] = $1 } END {
    if (NR == 0) { print "-|"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " / " f " / " f "|%s\n", v[1], m, v[NR], m }'
}

row() {  # row TITLE TARGET GAME-STATS REFERENCE-STATS
  local title=$1 target=$2 game=$3 ref=$4
  local ratio="-"
  if [[ ${ref#*|} != "" && ${ref#*|} != 0 && ${game#*|} != "" ]]; then
    ratio=$(awk -v a="${game#*|}" -v b="${ref#*|}" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '| %s | %s | %s | %s | %s |\n' "$title" "${game%|*}" "${ref%|*}" "$ratio" "$target"
}

echo
echo "mipo session bench: $runs runs of ${seconds} s sessions at --scale ${scales// /, }, $(nproc) cores," \
  "${realtime[*]:-no real-time priority}, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | game (min / median / max) | reference | ratio | target |"
echo "|---|---|---|---|---|"
for scale in $scales; do
  g=game${scale}x r=ref${scale}x
  rss_target="≤ 25"
  ((scale > 1)) && rss_target="≤ 30"
  row "${scale}×: CPU while playing, % of a core" "ratio ≤ 1.3" "$(values $g cpu_percent | stats)" \
    "$(values $r cpu_percent | stats)"
  row "${scale}×: peak resident memory, MB" "$rss_target" "$(values $g peak_rss_mb | stats)" \
    "$(values $r peak_rss_mb | stats)"
  row "${scale}×: steps per second" "60.00 ± 0.05" "$(values $g steps_per_s | stats %.3f)" \
    "$(values $r steps_per_s | stats %.3f)"
  row "${scale}×: frame interval p99, ms" "≤ reference + 0.5" \
    "$(values $g interval_p99_ms | stats)" "$(values $r interval_p99_ms | stats)"
  row "${scale}×: frame interval max, ms" "≤ 25" "$(values $g interval_max_ms | stats)" \
    "$(values $r interval_max_ms | stats)"
  row "${scale}×: intervals over 25 ms per session" "0" \
    "$(values $g intervals_over_25ms | stats)" "$(values $r intervals_over_25ms | stats)"
  row "${scale}×: present call median, ms" "-" "$(values $g present_p50_ms | stats)" \
    "$(values $r present_p50_ms | stats)"
  row "${scale}×: exec → first title frame, sound device, ms" "ratio ≤ 1.3" \
    "$(values $g launch_ms | stats)" "$(values $r launch_ms | stats)"
  row "${scale}×: exec → first audio callback, ms" "-" "$(values $g first_audio_ms | stats)" \
    "$(values $r first_audio_ms | stats)"
  row "${scale}×: heap allocations per frame while playing" "-" \
    "$(values $g allocs_per_frame | stats)" "$(values $r allocs_per_frame | stats)"
done
row "exec → first title frame, no sound device, ms" "ratio ≤ 1.3" \
  "$(values quiet launch_ms | stats)" "$(values refquiet launch_ms | stats)"
first=game${scales%% *}x
row "effect latency: device buffer, frames" "≤ 512" \
  "$(values $first audio_buffer_frames | stats)" "-|"
row "audio underruns per session" "0" "$(values $first underruns | stats)" "-|"
row "PlayEffect on the frame, µs" "≤ 50" "$(bench PlayEffect real_time | stats)" "-|"
row "PlayEffect heap allocations per call" "-" "$(bench PlayEffect allocs | stats)" "-|"
row "heads-up text (3 lines), µs per frame" "-" "$(bench HeadsUpText real_time | stats)" "-|"
row "heads-up text heap allocations per frame" "0" "$(bench HeadsUpText allocs | stats)" "-|"
row "RunFrame with drawing, µs" "-" "$(bench RunFrame/draw:1 real_time | stats)" "-|"
if [[ -x $build/mipo-present-bench ]]; then
  "$build/mipo-present-bench" --benchmark_repetitions=5 --benchmark_min_time=0.5 \
    --benchmark_format=csv >"$work/present.csv" 2>/dev/null
  cp "$work/present.csv" "$work/bench.csv"
  for name in $(awk -F, 'NR > 1 { print $1 }' "$work/present.csv" | grep -v '_' | sort -u); do
    name=${name//\"/}
    row "present $name, ms" "-" "$(bench "$name" real_time | stats)" "-|"
  done
fi

echo
echo "Frame intervals over all game sessions (ms: count):"
for ((i = 1; i <= runs; i++)); do for scale in $scales; do values "game${scale}x" histogram | sed -n "${i}p"; done; done | awk -F, '
  { for (b = 1; b <= NF; b++) sum[b] += $b; n = NF }
  END {
    printf "  < 15.5: %d\n", sum[1]
    for (b = 2; b < n; b++) printf "  %.2f-%.2f: %d\n", 15.5 + (b - 2) * 0.25, 15.75 + (b - 2) * 0.25, sum[b]
    printf "  >= 18.5: %d\n", sum[n] }'
