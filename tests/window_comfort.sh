#!/usr/bin/env bash
# The window on a 1920 x 1080 desktop with a window manager: it opens at 3x, keeps the picture
# at the largest whole multiple that fits when resized, goes fullscreen and back with Alt+Enter
# and F11, and M switches all sound on and off (heard through SDL's disk audio driver).
set -euo pipefail
game=$1
sim=$2
repo=$3
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
convert=/usr/bin/convert-im6.q16

start_xvfb 1920x1080
manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# A window manager that ended before managing the screen (seen once under a loaded machine)
# gets one more start; what it said is shown if neither came up.
for attempt in 1 2; do
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  manager_pid=$!
  wait_limit=30 wait_until manager_runs && break
  kill "$manager_pid" 2>/dev/null || true
  [[ $attempt -eq 2 ]] && fail "openbox did not start: $(cat "$work/openbox.log")"
done

title=$(sim_title)

# The window holds the title at `scale` times with its top-left corner at (x, y), and black
# everywhere else.
expect_picture() {
  local what=$1 scale=$2 x=$3 y=$4 w=$((400 * $2)) h=$((300 * $2))
  sleep 0.5
  xwd -silent -id "$window" >shot.xwd
  $convert shot.xwd shot.png
  $convert "$title" -sample "$((scale * 100))%" expected.png
  local differing
  differing=$($convert shot.png -crop "${w}x${h}+${x}+${y}" +repage png:- |
    compare-im6.q16 -metric AE - expected.png null: 2>&1 || true)
  [[ "$differing" == 0 ]] || fail "$what: the picture differs from the title at ${scale}x in $differing pixels"
  local border
  border=$($convert shot.png -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
    -format '%[max]' info:)
  [[ "$border" == 0 ]] || fail "$what: the border is not black (max $border)"
}

has_geometry() { [[ "$(xdotool getwindowgeometry "$window")" == *"Geometry: $1"* ]]; }
geometry_is() {
  wait_until has_geometry "$1" || fail "$2: expected $1, got $(xdotool getwindowgeometry "$window")"
}
# The disk audio driver's file has grown to at least $1 bytes.
audio_reaches() { [[ $(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0) -ge $1 ]]; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$game" --mute 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo \(muted\)$') || fail "no window captioned 'mipo (muted)'"
geometry_is 1200x900 "at start on a 1920 x 1080 screen"
expect_picture "at start" 3 0 0

xdotool windowsize "$window" 1000 700
geometry_is 1000x700 "resized"
expect_picture "resized to 1000 x 700" 2 100 50

# A white window over the border, then gone: what it uncovers is black again.
read -r left top < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
xlogo -bg white -fg white -geometry "300x800+$left+$top" &
cover=$!
covered() { xdotool search --class xlogo >/dev/null; }
wait_until covered || fail "the covering window did not show"
sleep 0.5
kill "$cover"
wait "$cover" 2>/dev/null || true
expect_picture "uncovered" 2 100 50

xdotool windowfocus --sync "$window"
sleep 0.3
xdotool keydown alt keydown Return
sleep 0.1
xdotool keyup Return keyup alt
geometry_is 1920x1080 "after Alt+Enter"
expect_picture "fullscreen" 3 360 90
press F11
geometry_is 1000x700 "after F11"

# Muted from the start: a run begins (its decide sound and music) and nothing is heard; after
# M the music is heard.
press z
press z
started=$(stat -c %s "$work/audio.raw")
wait_until audio_reaches $((started + 44100 * 4)) || fail "the sound stopped while muted"
muted_bytes=$(stat -c %s "$work/audio.raw")
press m
wait_until visible_window '^mipo$' >/dev/null || fail "the caption still says muted"
sleep 0.3
from=$(stat -c %s "$work/audio.raw")
wait_until audio_reaches $((from + 44100 * 4)) || fail "the sound stopped after M"
to=$(stat -c %s "$work/audio.raw")
python3 - "$work/audio.raw" "$muted_bytes" "$from" "$to" <<'PY' || fail "mute: see above"
import array, sys
data = open(sys.argv[1], "rb").read()
muted, start, end = (int(v) // 4 * 4 for v in sys.argv[2:5])
def loudest(a, b):
    samples = array.array("h", data[a:b])
    return max((abs(s) for s in samples), default=0)
if muted < 44100 * 4:
    sys.exit(f"only {muted} bytes of sound before M")
if loudest(0, muted) != 0:
    sys.exit(f"muted, yet samples up to {loudest(0, muted)} were written")
if loudest(start, end) < 1000:
    sys.exit(f"unmuted, yet the loudest sample is {loudest(start, end)}")
PY

kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=""

# Fullscreen chosen on the settings screen (P on the title) is there at the next start, and F11
# turning it off is kept too.
settings=$XDG_CONFIG_HOME/mipo/settings.ini
start_game() {
  "$game" 2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo$') || fail "no game window"
  xdotool windowfocus --sync "$window"
  wait_for_picture
}
quit_game() {
  press x
  wait "$game_pid" || fail "the game did not quit cleanly"
  game_pid=""
}
start_game
press p
sleep 0.5  # the settings open between two frames
for _ in 1 2 3 4; do press Down 0.05; done
press z 0.05
geometry_is 1920x1080 "fullscreen from the settings"
press x
quit_game
grep -qx 'fullscreen = on' "$settings" || fail "fullscreen was not saved: $(cat "$settings")"
start_game
geometry_is 1920x1080 "fullscreen at the next start"
press F11
geometry_is 1200x900 "F11 after a fullscreen start"
quit_game
grep -qx 'fullscreen = off' "$settings" || fail "F11 was not kept: $(cat "$settings")"
echo "window comfort: ok"
