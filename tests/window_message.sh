#!/usr/bin/env bash
# A game started from a desktop's menu has no terminal: when it cannot start, it says why in a
# message box, and still exits as before (255 for a second copy, 4 without its pictures) once the
# box is closed. Asked for an invisible video driver, as tests do, there is no box to wait on.
set -euo pipefail
game=$1
repo=$2
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
export SDL_AUDIODRIVER=dummy
start_xvfb

"$game" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo$') || fail "no game window"

# The box's caption is UTF-8 alone, which xdotool's search does not read: xwininfo finds it.
box_window() { xwininfo -root -tree | awk '/"mipo cannot start"/ { print $1; found = 1 } END { exit !found }'; }

# Shows a box captioned "mipo cannot start" naming $1, closes it with Return and checks that the
# copy ($copy, writing to $work/copy.log) then exits with status $2.
expect_box() {
  local box
  box=$(wait_until box_window >/dev/null && box_window) ||
    fail "no message box: $(cat "$work/copy.log")"
  xdotool key --window "$box" Return
  local status=0
  wait "$copy" || status=$?
  [[ $status -eq $2 ]] || fail "after the box the copy exited $status, not $2"
  [[ $(grep -c '^mipo:' "$work/copy.log") -eq 1 && "$(cat "$work/copy.log")" == *"$1"* ]] ||
    fail "expected one line naming '$1': $(cat "$work/copy.log")"
}

# A second copy, its standard error a file as a desktop's menu gives it.
"$game" 2>"$work/copy.log" </dev/null &
copy=$!
expect_box "another copy" 255

# Without its pictures and sounds, started from another folder.
(cd / && exec "$game" 2>"$work/copy.log" </dev/null) &
copy=$!
expect_box "cannot find the pictures" 4

# SDL's invisible driver asked for: the line alone, at once.
set +e
SDL_VIDEODRIVER=dummy timeout 20 "$game" 2>"$work/copy.log"
status=$?
set -e
[[ $status -eq 255 ]] || fail "with the dummy driver a second copy exited $status"
box_window >/dev/null && fail "a box showed for the dummy driver"

kill -TERM "$game_pid"
wait "$game_pid" || fail "the game did not quit cleanly"
game_pid=""
