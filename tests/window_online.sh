#!/usr/bin/env bash
# The Online screen worked by a pad alone (tests/online_pad.cpp, SDL's virtual joystick) in a
# real window against a local mipo-scores: the name typed on the letter grid is kept in
# settings.ini, and today's challenge the pad played, on the day's seed, is on the day's board.
set -euo pipefail
pad=$1
server=$2
repo=$3
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

start_xvfb
"$server" --db "$work/scores.sqlite" --listen 127.0.0.1:0 --rate 0 >"$work/server.out" \
  2>"$work/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; cleanup' EXIT
listening() { grep -q '^listening on ' "$work/server.out"; }
wait_until listening || fail "the server did not start: $(cat "$work/server.log")"
url=$(sed -n 's/^listening on //p' "$work/server.out")

# A server and no name: the pad gives the name.
echo "scores_server = $url" >"$XDG_CONFIG_HOME/mipo/settings.ini"
SDL_AUDIODRIVER=dummy timeout 120 "$pad" >"$work/pad.out" 2>"$work/game.log" ||
  fail "the pad's session: $(cat "$work/pad.out")"
grep -qx 'scores_name = Pad' "$XDG_CONFIG_HOME/mipo/settings.ini" ||
  fail "the name is not kept: $(cat "$XDG_CONFIG_HOME/mipo/settings.ini")"
board=$(python3 -c 'import json, sys, urllib.request
print(json.dumps([(e["name"], e["score"]) for e in
      json.load(urllib.request.urlopen(sys.argv[1] + "/api/v1/boards/daily/1"))["entries"]]))' "$url")
[[ "$board" == '[["Pad", '* ]] || fail "not on the day's board: $board; $(cat "$work/server.log")"
seed=$(python3 -c 'import json, sys, urllib.request
print(json.load(urllib.request.urlopen(sys.argv[1] + "/api/v1/daily"))["seeds"]["1"])' "$url")
grep -q "seed $seed," "$work/pad.out" || fail "not on the day's seed $seed: $(cat "$work/pad.out")"
echo "ok: $(cat "$work/pad.out"); the day's board $board"
