#!/usr/bin/env bash
# The shell's window calls on a real window (tests/window_kit.cpp): filling a 1280 x 800 window
# with the largest 4:3 picture, smooth only where the blocks meet; the border note below the
# picture when there is room, else over its bottom; the overlay, dimmed over the game's picture
# and gone again after EndOverlay; and keys as the shell's screens read them.
set -euo pipefail
kit=$1
repo=$2
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
convert=/usr/bin/convert-im6.q16

start_xvfb 1920x1080
mkfifo "$work/commands"
"$kit" <"$work/commands" >"$work/answers" 2>"$work/game.log" &
game_pid=$!
exec 4>"$work/commands"
window=$(window_of '^window kit$') || fail "no window"

sent=0
answered() { [[ $(grep -c '^ok$' "$work/answers") -ge $sent ]]; }
send() {
  echo "$1" >&4
  sent=$((sent + 1))
  wait_until answered || fail "no answer to '$1'"
  sleep 0.3
  xwd -silent -id "$window" >"$work/shot.xwd"
  $convert "$work/shot.xwd" "$work/shot.png"
}
pixel() { $convert "$work/shot.png" -format "%[hex:p{$1,$2}]" info:; }
expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [[ "$got" == "$3" ]] || fail "$4: pixel $1,$2 is $got, not $3"
}
# The colours in the rectangle WxH+X+Y, one per line as hex.
colours() {
  $convert "$work/shot.png" -crop "$1" +repage -format %c histogram:info: |
    sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p' | sort -u
}

# At the screen's corner: xwd sees only what is on the screen.
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 800
has_size() { [[ "$(xdotool getwindowgeometry "$window")" == *"Geometry: 1280x800"* ]]; }
wait_until has_size || fail "the window did not take 1280 x 800"

# Filled: 1066 x 800 at x 107, pure colours away from the middle seam, black borders.
send "fill on"
expect_pixel 106 400 000000 "left border"
expect_pixel 107 0 FF0000 "left edge"
expect_pixel 600 400 FF0000 "red half"
expect_pixel 680 799 0000FF "blue half"
expect_pixel 1172 799 0000FF "right edge"
expect_pixel 1173 400 000000 "right border"
[[ "$(colours 1066x800+107+0 | grep -c .)" -le 8 ]] ||
  fail "filled: more colours than the seam's blend: $(colours 1066x800+107+0 | tr '\n' ' ')"

# No border below: the note goes over the picture's bottom, the rest of the picture stays.
send "note Paused here"
colours 400x20+440+780 | grep -qx FFFFFF || fail "no note over the picture's bottom"
expect_pixel 600 400 FF0000 "picture under a note at its bottom"

# Whole multiple: 800 x 600 at 240,100, the note in the 100 px border below it.
send "fill off"
colours 400x100+440+700 | grep -qx FFFFFF || fail "no note in the border"
[[ "$(colours 800x600+240+100 | tr '\n' ' ')" == "0000FF FF0000 " ]] ||
  fail "the note reached into the picture: $(colours 800x600+240+100 | tr '\n' ' ')"
send "note"
[[ "$(colours 1280x200+0+700 | tr '\n' ' ')" == "000000 " ]] || fail "the note stayed"

send "overlay 128"
expect_pixel 300 400 7F0000 "dimmed red"
expect_pixel 1000 400 00007F "dimmed blue"
expect_pixel 250 110 00FF00 "the overlay's drawing"
send "end"
expect_pixel 250 110 FF0000 "after the overlay"
expect_pixel 1000 400 0000FF "after the overlay"

send "fill on"
send "measure 200"
echo "ShowFrame filling 1280 x 800: $(grep -v '^ok$' "$work/answers" | tail -1) us"
# Keys: P pauses, Return jumps (the default bindings), F1 asks for help, each also the raw
# press; Alt+Return only toggles fullscreen, pressing and holding nothing of the game's.
xdotool windowfocus --sync "$window"
send "keys"
expect_keys() {
  send "keys"
  local got
  got=$(grep '^pressed=' "$work/answers" | tail -1)
  [[ "$got" == "$2" ]] || fail "$1: got '$got', not '$2'"
}
xdotool key p
expect_keys "P" "pressed=100 raw=1,19 held=0 fullscreen=0"
xdotool key Return
expect_keys "Return" "pressed=2 raw=1,40 held=0 fullscreen=0"
xdotool key F1
expect_keys "F1" "pressed=200 raw=1,58 held=0 fullscreen=0"
xdotool keydown alt keydown Return
# The raw press is Alt itself (226), a key like any other; Return (40) is the window's.
expect_keys "Alt+Return held" "pressed=0 raw=1,226 held=0 fullscreen=1"
xdotool keyup alt
expect_keys "Return held after Alt" "pressed=0 raw=0,0 held=2 fullscreen=1"
xdotool keyup Return

echo quit >&4
wait "$game_pid" || fail "the kit did not end cleanly"
game_pid=""
echo "window screens: ok"
