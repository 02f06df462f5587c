# Shared by the window tests: a working folder whose deta/ links to the game's files, a private
# X server, and helpers to find the window and press keys. Source it after setting `repo`.
work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [[ -n "$game_pid" ]] && kill -KILL "$game_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -s "$work/game.log" ]] && sed 's/^/  game: /' "$work/game.log" >&2
  # A game still running when a test gives up: what it was doing and which windows there were.
  if [[ -n "$game_pid" && -r /proc/$game_pid/status ]]; then
    echo "  game still running: $(grep '^State' /proc/"$game_pid"/status)," \
      "waiting in $(cat /proc/"$game_pid"/wchan 2>/dev/null)" >&2
    xdotool search --name . getwindowname %@ 2>/dev/null | sed 's/^/  window: /' >&2 || true
  fi
  exit 1
}
# In a sanitizer build the X, GL and D-Bus libraries behind a real window keep allocations
# to the end; they are not ours, and the headless tests keep leak checking on for our code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The one way the window tests wait: until "$@" succeeds, looking ten times a second for up to
# wait_limit seconds (a sanitizer build on a machine busy with other tests can take most of
# that), then status 1. While a game runs ($game_pid), it stops waiting once the game has ended.
wait_limit=60
wait_until() {
  local deadline=$((SECONDS + wait_limit))
  until "$@"; do
    if [[ -n "$game_pid" ]] && ! kill -0 "$game_pid" 2>/dev/null; then
      "$@"
      return
    fi
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The player's settings stay in the test's folder; an empty file is the defaults, and keeps the
# first start's note off the window (a test that wants a first start removes it).
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/mipo"
: >"$XDG_CONFIG_HOME/mipo/settings.ini"

mkdir "$work/deta"
for f in "$repo"/deta/*; do
  [[ "$(basename "$f")" == deta.dat ]] || ln -s "$f" "$work/deta/"
done
cd "$work"

# Starts Xvfb on a display it picks itself (tests run in parallel) and exports DISPLAY. The
# screen is 640 x 480 (the window opens at 1x) unless $1 names another size.
start_xvfb() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-640x480}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  wait_until test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
  wait_until display_answers || fail "Xvfb on $DISPLAY does not answer"
}
display_answers() { xdpyinfo >/dev/null 2>&1; }

# Prints the id of the visible window captioned (regex) $1, if there is one.
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep .; }
# Prints the id of the visible window captioned (regex) $1 once it shows; fails quietly when
# the game ends first or nothing shows in time.
window_of() {
  wait_until visible_window "$1" >/dev/null || return 1
  visible_window "$1"
}

# Whether window $window shows anything but black: the game has shown its first frame, so keys
# pressed from now on reach it (a slow start takes in no key it did not see held).
window_drawn() {
  xwd -silent -id "$window" >"$work/drawn.xwd" 2>/dev/null &&
    [[ "$(/usr/bin/convert-im6.q16 "$work/drawn.xwd" -format '%[max]' info: 2>/dev/null)" != 0 ]]
}
wait_for_picture() { wait_until window_drawn || fail "the window shows nothing"; }

# Holds key $1 for $2 seconds (0.1 by default), then lets the game see it let go.
press() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
  sleep 0.4
}

# Draws the title as mipo-sim does with no key pressed (it looks the same on every frame), in a
# folder of its own so the simulator's lock does not meet the game's, and prints its path.
# Needs $sim and $repo.
sim_title() {
  mkdir -p "$work/sim/deta"
  for f in "$repo"/deta/*; do
    [[ "$(basename "$f")" == deta.dat ]] || ln -sf "$f" "$work/sim/deta/"
  done
  : >"$work/sim/none.keys"
  (cd "$work/sim" &&
    "$sim" --seed 1 --keys none.keys --frames 31 --shots shots --shot-every 30 >/dev/null)
  echo "$work/sim/shots/frame-000030.png"
}

# Fails unless window $window shows exactly the picture $1, pixel for pixel.
expect_window_shows() {
  sleep 0.5
  import-im6.q16 -window "$window" "$work/window.png"
  local differing
  differing=$(compare-im6.q16 -metric AE "$work/window.png" "$1" null: 2>&1 || true)
  [[ "$differing" == 0 ]] || fail "the window differs from mipo-sim's title in $differing pixels"
}

# Plays a second of an Easy run in window $window with real key presses (Starts, Easy, Escape)
# and fails unless the score file $1 then holds more than 30 points.
play_easy_run() {
  xdotool windowfocus --sync "$window"
  sleep 0.5
  press z
  press z
  sleep 1
  press Escape
  wait_until test -s "$1" || fail "no high score in $1 after a run played with the keyboard"
  local score
  score=$(od -An -td4 "$1" | tr -d ' ')
  [[ $score -gt 30 ]] || fail "the run scored only $score"
}
