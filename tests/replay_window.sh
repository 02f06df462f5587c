#!/usr/bin/env bash
# A session played in the real window is recorded; mipo-sim --replay reproduces its scores, and
# mipo --replay shows the very frames the simulator draws (checked on pictures taken while
# playback is paused, each against the one frame the simulator draws for it).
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

# The window's picture at three moments, each in a playback of its own: paused, taken, then
# stopped, which names the frame. Playback pauses between frames, showing the last one
# presented, and stopping starts no other: the picture taken is the frame before the count the
# stop reports. The simulator draws just that frame to compare.
window_rgb() {
  xwd -silent -id "$window" >"$work/window.xwd"
  /usr/bin/convert-im6.q16 "$work/window.xwd" -crop 400x300+0+0 +repage -depth 8 "rgb:$1"
}
sim_rgb() {  # frame $1 as mipo-sim draws it, into $2
  rm -rf "$work/shots"
  "$sim" --replay "$replay" --frames "$(($1 + 1))" --shots "$work/shots" --shot-every "$1" \
    >/dev/null 2>>"$work/sim.log" || [[ $? -eq 3 ]] || fail "mipo-sim could not draw frame $1"
  /usr/bin/convert-im6.q16 "$work/shots/frame-$(printf %06d "$1").png" -depth 8 "rgb:$2"
}
shownFrames=()
for moment in 1 2 3; do
  "$game" --replay "$replay" 2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo - replay$') || fail "no playback window"
  xdotool windowfocus --sync "$window"
  sleep "$moment"
  # Paused, the picture holds still; let go and paused again, it has moved on.
  press space 0.05
  window_rgb "$work/held.rgb"
  sleep 0.5
  window_rgb "$work/window.rgb"
  cmp -s "$work/held.rgb" "$work/window.rgb" || fail "moment $moment: the paused picture changed"
  press space 0.05
  press space 0.05
  window_rgb "$work/window.rgb"
  press Escape
  wait "$game_pid" || fail "stopping playback did not end the program cleanly"
  game_pid=""
  stopped=$(sed -n 's/^mipo: stopped at frame \([0-9]*\) of [0-9]*: not checked$/\1/p' "$work/game.log")
  [[ -n "$stopped" ]] || fail "stopping playback did not say it went unchecked: $(cat "$work/game.log")"
  shown=$((stopped - 1))
  # Each playback starts afresh, so a busy machine may reach a later moment no further.
  ((shown > 0)) || fail "moment $moment: stopped at frame $stopped, before any frame showed"
  sim_rgb "$shown" "$work/frame.rgb"
  cmp -s "$work/window.rgb" "$work/frame.rgb" ||
    fail "moment $moment: the window differs from frame $shown as mipo-sim draws it"
  echo "paused picture $moment is frame $shown"
  shownFrames+=("$shown")
done
[[ "$(printf '%s\n' "${shownFrames[@]}" | sort -u | wc -l)" -gt 1 ]] ||
  fail "all three moments showed frame ${shownFrames[0]}"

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
