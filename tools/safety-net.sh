#!/usr/bin/env bash
# Prints one sha256 line for every trace and frame picture of the end-to-end scripts and the
# committed replays, as `mipo-sim` (the one given, build/mipo-sim by default) plays
# them: run it before and after a change and compare the two outputs, which must be identical
# unless the change is meant to alter the rules or the pictures.
#   bash tools/safety-net.sh [MIPO_SIM] > sums.txt
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${1:-$root/build/mipo-sim}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scripts' seeds, as the end-to-end tests play them.
sessions=(
  "menu-walk.keys 1" "menu-cancel.keys 1" "moves.keys 4" "game-over.keys 1"
  "escape-in-pause.keys 3"
)

play() {
  local name=$1
  shift
  local dir="$work/$name"
  mkdir -p "$dir"
  cp -r "$root/deta" "$dir/deta"
  rm -f "$dir/deta/deta.dat" "$dir/deta/best.replay"
  rm -rf "$dir/deta/replays"
  (cd "$dir" && "$sim" "$@" --trace trace.jsonl --shots shots --shot-every 3 >stdout.txt 2>&1) ||
    true
  (cd "$dir" && sha256sum trace.jsonl stdout.txt && find shots -type f | sort | xargs sha256sum) |
    sed "s|  |  $name/|"
}

for session in "${sessions[@]}"; do
  read -r script seed <<<"$session"
  play "${script%.keys}" --seed "$seed" --keys "$root/tests/scripts/$script"
done
for replay in "$root"/tests/replays/*.replay; do
  play "replay-$(basename "$replay" .replay)" --replay "$replay"
done
