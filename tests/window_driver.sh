#!/usr/bin/env bash
# SDL's invisible video drivers asked for by name while a display is there: the game must show
# its window or refuse with one line, never play on unseen (holding the folder's lock).
set -euo pipefail
game=$1
repo=$2
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

start_xvfb

for driver in dummy offscreen; do
  SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy "$game" 2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo$') || window=""
  if [[ -n "$window" ]]; then
    kill -TERM "$game_pid"
    set +e
    wait "$game_pid"
    status=$?
    set -e
    [[ $status -eq 0 ]] || fail "$driver: asked to quit, the game returned $status"
  elif kill -0 "$game_pid" 2>/dev/null; then
    fail "SDL_VIDEODRIVER=$driver: the game runs without a window"
  else
    set +e
    wait "$game_pid"
    status=$?
    set -e
    [[ $status -eq 255 ]] || fail "$driver: the game ended with $status and no window"
    [[ $(grep -c '^mipo:' "$work/game.log") -eq 1 ]] ||
      fail "$driver: expected one line: $(cat "$work/game.log")"
  fi
  game_pid=""
done
echo "window driver test passed"
