#!/usr/bin/env bash
# Draws the screenshots the AppStream metadata points at with mipo-sim, at twice the picture's
# size: the title with Normal chosen, and a moment of that run. Usage: dist/screenshots.sh build/mipo-sim
set -euo pipefail
sim=$(realpath "$1")
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/deta"
for f in "$repo"/deta/*; do
  [[ "$(basename "$f")" == deta.dat ]] || ln -s "$f" "$work/deta/"
done
cat >"$work/run.keys" <<'KEYS'
9
1 Z      # Starts
8
1 Down   # Normal
8
1 Z      # the run begins
100
KEYS
cd "$work"
"$sim" --seed 5 --keys run.keys --frames 140 --shots shots --shot-every 10 >/dev/null
mkdir -p "$repo/dist/screenshots"
convert-im6.q16 shots/frame-000020.png -scale 200% -strip "$repo/dist/screenshots/title.png"
convert-im6.q16 shots/frame-000130.png -scale 200% -strip "$repo/dist/screenshots/run.png"
