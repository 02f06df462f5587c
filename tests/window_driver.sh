#!/usr/bin/env bash
# SDL's invisible video drivers asked for by name while a display is there: the game must show
# its window or refuse with one line, never play on unseen (holding the folder's lock).
set -euo pipefail
game=$1
repo=$2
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
  exit 1
}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

mkdir "$work/deta"
for f in "$repo"/deta/*; do
  [[ "$(basename "$f")" == deta.dat ]] || ln -s "$f" "$work/deta/"
done
cd "$work"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 300); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

for driver in dummy offscreen; do
  SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy "$game" 2>"$work/game.log" &
  game_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^mipo$' 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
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
    [[ $(wc -l <"$work/game.log") -eq 1 ]] || fail "$driver: expected one line"
  fi
  game_pid=""
done
echo "window driver test passed"
