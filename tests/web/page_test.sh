#!/usr/bin/env bash
# usage: page_test.sh NATIVE_SIM REPO WEB_BUILD
# The page in headless chromium against the native simulator's pictures, and the portal ZIP
# unpacked (page_test.mjs).
set -euo pipefail
native=$(realpath "$1")
repo=$2
export BUILD_WEB=$3
zip=$(bash "$repo/tools/web.sh" zip)
(cd "$repo/tests/web" && npm ci --no-audit --no-fund --silent)

work=$(mktemp -d)
[[ -n "${KEEP:-}" ]] || trap 'rm -rf "$work"' EXIT; echo "$work" >&2
mkdir "$work/deta" "$work/refs"
for f in "$repo"/deta/*; do
  case $(basename "$f") in deta.dat | best.replay | replays) ;; *) ln -s "$f" "$work/deta/" ;; esac
done
for c in moves:4 game-over:1 menu-walk:1; do
  name=${c%%:*}
  rm -f "$work/deta/deta.dat"
  (cd "$work" && "$native" --seed "${c##*:}" --keys "$repo/tests/scripts/$name.keys" \
    --shots "refs/$name" --shot-every 30 --trace trace.jsonl)
  wc -l <"$work/trace.jsonl" | tr -d ' ' >"$work/refs/$name/frames.txt"
done
python3 -m zipfile -e "$zip" "$work/unzipped"
node "$repo/tests/web/page_test.mjs" "$BUILD_WEB/site" "$repo/tests/scripts" "$work/refs" \
  "$native" "$repo/tests/replays/two-runs.replay" "$zip" "$work/unzipped"
node "$repo/tests/web/phone_test.mjs" "$BUILD_WEB/site" "$repo/tests/scripts" "$work/refs"
node "$repo/tests/web/saves_test.mjs" "$BUILD_WEB/site" "$work"
node "$repo/tests/web/links_test.mjs" "$BUILD_WEB/site" "$native" "$repo/tests/replays/two-runs.replay" "$work"
node "$repo/tests/web/start_test.mjs" "$BUILD_WEB/site"
node "$repo/tests/web/audio_start_test.mjs" "$BUILD_WEB/site"
node "$repo/tests/web/speed_test.mjs" "$BUILD_WEB/site"
node "$repo/tests/web/playseed_test.mjs" "$BUILD_WEB/site"
node "$repo/tests/web/online_test.mjs" "$BUILD_WEB/site" "$(dirname "$native")/server/mipo-scores"
