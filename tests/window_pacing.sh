#!/usr/bin/env bash
# The game's clock in the real window: while another window has the focus a run holds still,
# and that time is not counted in the session's frames; it moves on once focused again.
# Playback of that session runs at real time, other keys held or not, and at four times the
# speed with Right held. Bounds are loose: sanitizer builds on a busy machine run this too.
set -Eeuo pipefail
game=$1
repo=$2
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR
export SDL_AUDIODRIVER=dummy
start_xvfb

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
shot() { xwd -silent -id "$window" >"$work/$1.xwd"; }
same_picture() { cmp -s "$work/$1.xwd" "$work/$2.xwd"; }
# The window shows something other than shot $1 (looked for over wait_limit seconds).
picture_moves_from() {
  moved() {
    shot now
    ! same_picture "$1" now
  }
  wait_until moved "$1"
}

# A run, then a window beside the game's takes the focus for six seconds.
started=$(now)
"$game" 2>"$work/game.log" &
game_pid=$!
window=$(window_of '^mipo$') || fail "no game window"
xdotool windowfocus --sync "$window"
sleep 0.5
press z
press z
sleep 1
shot running
picture_moves_from running || fail "a run's picture does not move while focused"

xlogo -geometry 100x80+530+0 2>/dev/null &
other=$!
other_window=$(window_of '^xlogo$') || fail "the other window did not show"
xdotool windowfocus --sync "$other_window"
unfocused=$(now)
# SDL reports a lost focus a moment late; from then on the picture must not change.
sleep 1
shot held
sleep 1.5
shot still
same_picture held still || fail "the picture changed while the window had no focus"
sleep 3.5
refocused=$(now)
xdotool windowfocus --sync "$window"
picture_moves_from still || fail "the run did not go on once the window was focused again"
kill "$other"
wait "$other" 2>/dev/null || true
sleep 0.5

press Escape
press x
wait "$game_pid" || fail "the game did not quit cleanly"
game_pid=""
ended=$(now)
replays=(deta/replays/*.replay)
[[ ${#replays[@]} -eq 1 && -s ${replays[0]} ]] || fail "expected one recorded session"
replay=${replays[0]}
grep -q '^# run 1 difficulty 1 score ' "$replay" || fail "no Easy run in the session's header"
frames=$(sed -n 's/^# frames \([0-9]*\)$/\1/p' "$replay")
[[ $frames -gt 0 ]] || fail "no frame count in the session's header"
# At most 60 frames a second while focused (the game never races to catch up), one second
# spare; the held seconds add none.
wall=$((ended - started))
focused_at_most=$((wall - (refocused - unfocused)))
limit=$((focused_at_most * 60 / 1000000 + 60))
echo "session: $frames frames in $((wall / 1000)) ms," \
  "$(((refocused - unfocused) / 1000)) ms unfocused"
((frames <= limit)) || fail "$frames frames counted; at most $limit fit the focused time"

# Playback of that session at real time with Down held (live keys other than the playback's
# own change nothing), and at four times the speed with Right held. A key held before the
# window has the focus is not seen, so the two are compared from the key going down to the
# program's end.
real_time=$((frames * 1000000 / 60))
play_back() {  # key to hold; sets `took` and `held_for`, in microseconds
  local launched from status=0
  launched=$(now)
  "$game" --replay "$replay" 2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo - replay$') || fail "no playback window"
  xdotool windowfocus --sync "$window"
  xdotool keydown "$1"
  from=$(now)
  wait "$game_pid" || status=$?
  took=$(($(now) - launched))
  held_for=$(($(now) - from))
  xdotool keyup "$1"
  game_pid=""
  [[ $status -eq 0 ]] || fail "playback with $1 held ended with status $status"
}
play_back Down
normal=$took
normal_held=$held_for
play_back Right
fast=$held_for
echo "playback of $((real_time / 1000)) ms: $((normal / 1000)) ms from launch," \
  "$((normal_held / 1000)) ms with Down held, $((fast / 1000)) ms with Right held"
# At real time: not under it from launch to end (one frame spare), and not far over.
((normal >= real_time - 20000)) || fail "playback ran faster than real time"
# Paced even with Right held: under seven times the speed.
((fast >= real_time * 15 / 100)) || fail "with Right held, playback was not paced"
# A sanitizer's build cannot always compute 60 frames a second on a busy machine: how much
# slower it runs says nothing about the pacing.
if [[ -z "${MIPO_SANITIZED:-}" ]]; then
  ((normal <= 2 * real_time + 3000000)) || fail "playback ran far slower than real time"
  # Four times the speed saves three quarters of the real time; a busy machine may not keep up
  # with that, so at least a third, measured against the same playback at real time.
  ((normal_held - fast >= real_time / 3)) ||
    fail "with Right held, playback was not clearly faster"
fi
echo "window pacing test passed"
