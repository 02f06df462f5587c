#!/usr/bin/env bash
# Times mipo-sim on a 10-minute session, 36,000 frames at 60 a second: 50 runs, each chosen
# from the title, jumped through for 700 frames and ended with Escape. No pictures; once
# without a trace and once writing it. Best of 5 runs each.
#
#   bash bench/sim-session.sh [path/to/mipo-sim]      (default: build/mipo-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
sim=$(realpath "${1:-build/mipo-sim}")

# A folder of its own, so the session's high score does not land in the repository's deta/.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/deta"
for asset in deta/*; do
  if [[ -f $asset && $(basename "$asset") != deta.dat ]]; then ln -s "$PWD/$asset" "$work/deta/"; fi
done

{
  for ((run = 0; run < 50; run++)); do
    printf '9\n1 Z\n8\n1 Z\n'                                # Starts, Easy: 19 frames
    for ((hop = 0; hop < 35; hop++)); do printf '12 Z\n8\n'; done  # 700 frames
    printf '1 Esc\n'
  done
} >"$work/session.keys"

# Milliseconds, best of 5, for mipo-sim with the given extra options.
best_ms() {
  local best=
  for _ in 1 2 3 4 5; do
    rm -f "$work/deta/deta.dat"
    local start end
    start=$(date +%s%N)
    (cd "$work" && "$sim" --seed 1 --keys session.keys --frames 36000 "$@")
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
  done
  echo "$best"
}

echo "36,000 frames, no trace:   $(best_ms) ms"
echo "36,000 frames, with trace: $(best_ms --trace "$work/trace.jsonl") ms" \
  "($(($(stat -c %s "$work/trace.jsonl") / 1000000)) MB, $(wc -l <"$work/trace.jsonl") lines)"
