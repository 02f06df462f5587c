#!/usr/bin/env bash
# A window size kept from a larger screen: on a 1024 x 768 screen `scale = 5` (2000 x 1500,
# mostly off it) opens at 2x, the largest that fits, and the file keeps 5 until the player
# picks a size. The settings' Right stops at 2x there; Left gives 1x, which is kept.
set -euo pipefail
game=$1
repo=$2
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
export SDL_AUDIODRIVER=dummy
settings=$XDG_CONFIG_HOME/mipo/settings.ini
printf 'scale = 5\n' >"$settings"

start_xvfb 1024x768
has_geometry() { [[ "$(xdotool getwindowgeometry "$window")" == *"Geometry: $1"* ]]; }
# The window's outline lies on the screen: its corners inside 1024 x 768.
on_screen() {
  local x y w h
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "x=" $4}
    /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
  ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768))
}
"$game" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo$') || fail "no game window"
xdotool windowfocus --sync "$window"
wait_for_picture
wait_until has_geometry 800x600 || fail "scale = 5 opened at $(xdotool getwindowgeometry "$window")"
on_screen || fail "the window is off the screen: $(xwininfo -id "$window" | grep -E 'Absolute|Width|Height')"

# Settings (P on the title), down to Window size: Right stays at 2x, Left makes it 1x.
press p
sleep 0.5
for _ in 1 2 3; do press Down 0.05; done
press Right 0.05
sleep 0.5
has_geometry 800x600 || fail "Right past the screen gave $(xdotool getwindowgeometry "$window")"
grep -qx 'scale = 5' "$settings" || fail "Right past the screen rewrote the size: $(cat "$settings")"
press Left 0.05
wait_until has_geometry 400x300 || fail "Left gave $(xdotool getwindowgeometry "$window")"
on_screen || fail "the 1x window is off the screen"
press x
press Escape
press x
wait "$game_pid" || fail "the game did not quit cleanly"
game_pid=""
grep -qx 'scale = 1' "$settings" || fail "the chosen 1x was not kept: $(cat "$settings")"
