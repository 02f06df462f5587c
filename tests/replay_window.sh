#!/usr/bin/env bash
# A session played in the real window is recorded; mipo-sim --replay reproduces its scores, and
# mipo --replay shows the very frames the simulator draws (checked on pictures taken while
# playback is paused).
set -euo pipefail
game=$1
sim=$2
repo=$3
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
export SDL_AUDIODRIVER=dummy
start_xvfb

# Play: an Easy run with jumps, a Normal run, quit.
"$game" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo$') || fail "no game window"
xdotool windowfocus --sync "$window"
sleep 0.5
press z
press z
press z 0.4
sleep 0.5
press z
press Escape
press z
press Down
press z
sleep 0.7
press Escape
press x
wait "$game_pid" || fail "the game did not quit cleanly"
game_pid=""
replays=(deta/replays/*.replay)
[[ ${#replays[@]} -eq 1 && -s ${replays[0]} ]] || fail "expected one recorded session"
replay=${replays[0]}
# How many runs the keys made depends on how fast the machine runs the game; one is enough.
grep -q '^# run 1 difficulty [1-4] score ' "$replay" || fail "no run in the session's header"

# The simulator plays it to the same scores, its best the high score the game saved.
"$sim" --replay "$replay" >"$work/scores" 2>"$work/game.log" || fail "mipo-sim --replay disagrees"
stored=$(od -An -td4 deta/deta.dat | tr -d ' ')
grep -q "^best score $stored\$" "$work/scores" || fail "high score $stored, replayed: $(cat "$work/scores")"

# Every frame as the simulator draws it; then the window's, paused at three moments.
"$sim" --replay "$replay" --shots "$work/shots" >/dev/null 2>>"$work/game.log"
/usr/bin/convert-im6.q16 "$work"/shots/frame-*.png -depth 8 "rgb:$work/shots.rgb"
"$game" --replay "$replay" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo - replay$') || fail "no playback window"
xdotool windowfocus --sync "$window"
for moment in 1 2 3; do
  sleep 0.8
  press space 0.05
  sleep 0.3
  xwd -silent -id "$window" >"$work/window.xwd"
  /usr/bin/convert-im6.q16 "$work/window.xwd" -crop 400x300+0+0 +repage -depth 8 \
    "rgb:$work/window.rgb"
  # The first frame after the previous pause's that looks the same: title frames repeat, so an
  # earlier identical one says nothing about where playback is.
  match=$(python3 - "$work/window.rgb" "$work/shots.rgb" "$((${last:--1} + 1))" <<'PY'
import sys
window = open(sys.argv[1], "rb").read()
shots = open(sys.argv[2], "rb").read()
size = 400 * 300 * 3
first = int(sys.argv[3])
print(next((i for i in range(first, len(shots) // size)
            if shots[i * size:(i + 1) * size] == window), ""))
PY
)
  [[ -n "$match" ]] || fail "paused picture $moment matches no frame the simulator drew after frame ${last:--1}"
  echo "paused picture $moment is frame $match"
  last=$match
  press space 0.05
done
press Escape
wait "$game_pid" || fail "stopping playback did not end the program cleanly"
game_pid=""
grep -q "^mipo: stopped at frame [0-9]* of [0-9]*: not checked\$" "$work/game.log" ||
  fail "stopping playback did not say it went unchecked: $(cat "$work/game.log")"

# One frame more in the header than the session played, and a score no run made: the window
# plays it to its end and refuses it. Right held plays it at four times the speed.
awk '/^# frames / { $3 += 1 } /^# run 1 / { $7 = 999999 } { print }' "$replay" \
  >"$work/forged.replay"
status=0
"$game" --replay "$work/forged.replay" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo - replay$') || fail "no playback window for the forged replay"
xdotool windowfocus --sync "$window"
xdotool keydown Right
wait "$game_pid" || status=$?
xdotool keyup Right
game_pid=""
[[ $status -eq 1 ]] || fail "the forged replay ended with status $status: $(cat "$work/game.log")"
grep -q "^mipo: this replay does not match this game: it ends at frame" "$work/game.log" ||
  fail "the forged replay was not refused: $(cat "$work/game.log")"
echo "replay window test passed"
