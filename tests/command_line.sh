#!/usr/bin/env bash
# mipo's command line as a player meets it: --help and --version answer and exit, a bad option
# is refused with the usage before any window is attempted, and so is a replay this game must
# not judge.
set -euo pipefail
game=$1
version=$2
repo=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

# No display: a game that tried to open its window would say so and exit 255.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" --help) || fail "--help exited $?"
[[ "$out" == usage:* && "$out" == *--fullscreen* && "$out" == *--scale* ]] || fail "--help: $out"
# A newcomer learns the keys there too.
for key in "Z, Return (A)" "X (B)" "Space" "Escape" "Down slides" "P, Pause (Start)" "F1" "settings.ini" \
  "--scores URL" "--scores off" "--daily"; do
  [[ "$out" == *"$key"* ]] || fail "--help does not mention $key: $out"
done
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" --version) || fail "--version exited $?"
[[ "$out" == "mipo $version" ]] || fail "--version printed: $out"

for bad in --bogus "--scale 0" "--scale x" --replay "--scores ftp://x" "--name Mia" "--daily=9"; do
  set +e
  # shellcheck disable=SC2086
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" $bad 2>&1 >/dev/null)
  status=$?
  set -e
  [[ $status -eq 2 ]] || fail "'$bad' exited $status"
  first=$(printf '%s\n' "$err" | head -1)
  [[ "$first" == "mipo: "* && "$first" != *DISPLAY* ]] || fail "'$bad' first line: $first"
  [[ $(printf '%s\n' "$err" | sed -n 2p) == usage:* ]] || fail "'$bad' gave no usage: $err"
done
# Another file version or other rules: status 1 and one line, before any window (a game that
# played on would fail to open one and exit 255).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for edit in 's/^# version 1$/# version 2/' 's/^# version 1$/# version 1\n# rules 2/'; do
  sed "$edit" "$repo/tests/replays/two-runs.replay" >"$work/other.replay"
  cmp -s "$work/other.replay" "$repo/tests/replays/two-runs.replay" && fail "'$edit' changed nothing"
  set +e
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" --data "$repo/deta" --replay "$work/other.replay" \
    2>&1 >/dev/null)
  status=$?
  set -e
  [[ $status -eq 1 && $(printf '%s\n' "$err" | wc -l) -eq 1 && "$err" == "mipo: "* ]] ||
    fail "'$edit': status $status: $err"
  [[ "$err" == *"version 2"* || "$err" == *"rules 2"* ]] || fail "'$edit' said: $err"
done
# Sending asked for without a name given or kept: refused before any window, the settings
# untouched.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" "$game" --data "$repo/deta" \
  --scores http://127.0.0.1:9 2>&1 >/dev/null)
status=$?
set -e
[[ $status -eq 2 && "$err" == "mipo: --scores needs --name"* ]] || fail "--scores alone: $status: $err"
[[ ! -e "$work/config/mipo/settings.ini" ]] || fail "--scores alone wrote the settings"
echo "command line: ok"
