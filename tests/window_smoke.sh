#!/usr/bin/env bash
# The real window under a private X server: caption and size, the title exactly as mipo-sim
# draws it, one copy per folder, keys that reach the game, a clean exit when the terminal
# closes, and a plain refusal with no display at all. Its icon is one X would refuse (2048 x
# 2048, over the 16 MB a request may be): the game leaves it out with one line and plays on.
set -euo pipefail
game=$1
repo=$2
sim=$3
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" 2>&1)
status=$?
set -e
[[ $status -eq 255 ]] || fail "without a display the game returned $status"
[[ $(printf '%s\n' "$message" | wc -l) -eq 1 ]] || fail "expected one line, got: $message"
[[ "$message" == *DISPLAY* ]] || fail "the message does not name the cause: $message"

start_xvfb
rm deta/mipo.png
convert-im6.q16 -size 2048x2048 xc:'#3080c0' png24:deta/mipo.png

# A freshly started Xvfb under a loaded machine has now and then refused SDL's first
# connection; one more try tells that apart from a game that cannot open its window.
# With no session bus, nothing is forked to launch one (a child forked beside the font search
# can hang the game before its window shows): a bus launcher first on PATH says if it ran.
mkdir "$work/bin"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/bus-launched" >"$work/bin/dbus-launch"
chmod +x "$work/bin/dbus-launch"
window=""
for attempt in 1 2; do
  PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy env -u DBUS_SESSION_BUS_ADDRESS "$game" \
    2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo$') && break
  kill -0 "$game_pid" 2>/dev/null && break  # alive but windowless: no point in a second copy
  [[ $attempt -eq 2 ]] && fail "the game ended before showing its window"
  echo "retrying: $(cat "$work/game.log")" >&2
  sleep 1
done
[[ -n "$window" ]] || fail "no window captioned mipo"
[[ ! -e "$work/bus-launched" ]] || fail "the game started a D-Bus launcher"
geometry=$(xdotool getwindowgeometry "$window")
[[ "$geometry" == *"Geometry: 400x300"* ]] || fail "window is not 400x300: $geometry"

# What the window shows is the picture the game composed, pixel for pixel.
expect_window_shows "$(sim_title)"

set +e
# (The invisible driver keeps the message box for a game with no terminal off: window_message.sh.)
message=$(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$game" 2>&1)
status=$?
set -e
[[ $status -eq 255 ]] || fail "a second copy returned $status"
[[ $(printf '%s\n' "$message" | wc -l) -eq 1 ]] || fail "expected one line, got: $message"

# Keys pressed in the window reach the game: Starts, Easy, a second of running, Escape. Back on
# the title the run's score is saved.
play_easy_run deta/deta.dat
# Past frame 600 on the title, so the session notes its pace.
sleep 11
# A closed terminal: the game quits as it does for SIGTERM, saving the session on the way.
kill -HUP "$game_pid"
set +e
wait "$game_pid"
status=$?
set -e
game_pid=""
[[ $status -eq 0 ]] || fail "when the terminal closed, the game returned $status"
[[ $(stat -c %s deta/deta.dat) -eq 4 ]] || fail "bad deta.dat"
replays=(deta/replays/*.replay)
grep -q '^# run 1 difficulty 1 score ' "${replays[0]}" || fail "no session saved"
# The window's sessions name their program and note the wall clock: the first 600 frames took
# 10 s at least, as the game never runs ahead of the clock.
grep -q '^# made-by mipo [0-9.]* linux$' "${replays[0]}" || fail "no stamp: $(head "${replays[0]}")"
pace=$(sed -n 's/^# pace 600 \([0-9]*\)$/\1/p' "${replays[0]}")
[[ -n "$pace" && $pace -ge 9500 ]] || fail "no pace, or too fast: '$pace'"
# The game's own lines: a library under SDL may print one of its own now and then.
[[ $(grep -c '^mipo:' "$work/game.log") -eq 1 ]] && grep -q '^mipo: deta/mipo.png is 2048 x 2048' \
  "$work/game.log" || fail "expected one line about the icon: $(cat "$work/game.log")"
echo "window smoke test passed"
