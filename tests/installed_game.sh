#!/usr/bin/env bash
# The game as a player gets it: `install` puts it into an empty prefix with cmake --install and
# moves that elsewhere; `package` makes the Debian package and unpacks it with dpkg -x. Either
# way the files are all there and valid, and the game, started from / under a private X server,
# shows its pictures, saves a run in $XDG_DATA_HOME/mipo and refuses a second copy.
set -euo pipefail
mode=$1
build=$(realpath "$2")
repo=$(realpath "$3")
sim=$(realpath "$4")
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
app=io.github.mipogame.Mipo

if [[ $mode == install ]]; then
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "install failed"
  mv "$work/prefix" "$work/moved"  # found from the program's own folder, wherever that is
  game=$work/moved/bin/mipo
  share=$work/moved/share
else
  cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  deb=("$work"/package/*.deb)
  version=$(dpkg-deb -f "${deb[0]}" Version)
  [[ ${#deb[@]} -eq 1 && $(basename "${deb[0]}") == "mipo_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "unexpected package file: ${deb[*]}"
  depends=$(dpkg-deb -f "${deb[0]}" Depends)
  for needed in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libmpg123-0 \
    libfontconfig1 fonts-ipafont-gothic libcurl4; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
  done
  # The kit mixes its own sound: SDL_mixer and the decoders it brings stay out.
  [[ $depends != *libsdl2-mixer* ]] || fail "Depends still names SDL_mixer: $depends"
  # The high-score server rides in the same package, with the libraries it links.
  if [[ -x $build/server/mipo-scores ]]; then
    for needed in libsqlite3-0 libpq5 libssl3 libcpp-httplib0.11; do
      [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
    done
  fi
  echo "Depends: $depends"
  if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "${deb[0]}" >"$work/lintian.log" 2>&1 || true
    grep -E '^[EW]: ' "$work/lintian.log" || true
    ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
    ! grep -iE '^[EWIP]: .*(copyright|licen[cs]e)' "$work/lintian.log" ||
      fail "lintian has something to say about the licence"
  fi
  dpkg -x "${deb[0]}" "$work/root"
  game=$work/root/usr/games/mipo  # where Debian keeps games
  share=$work/root/usr/share
fi

# The high-score server, when built: it runs from where it is installed (/usr/bin in the package:
# it is no game), and its service unit and config are there to copy.
if [[ -x $build/server/mipo-scores ]]; then
  scores=$work/root/usr/bin/mipo-scores
  [[ $mode == install ]] && scores=$work/moved/bin/mipo-scores
  "$scores" --version | grep -q '^mipo-scores ' || fail "the installed mipo-scores does not run"
  for example in mipo-scores.service mipo-scores.conf; do
    [[ -f $share/doc/mipo/examples/$example ]] || fail "no $example among the examples"
  done
fi

# Every picture and sound, and nothing a player's own deta/ may hold beside them (nor the
# browser build's glyphs: the desktop draws its text from the installed font).
expected=$(cd "$repo/deta" && ls -A | grep -vxE 'deta\.dat|glyphs\.dat|replays|best\.replay|\..*' | sort)
installed=$(ls -A "$share/mipo/deta" | sort)
[[ "$installed" == "$expected" ]] || fail "installed data differs: $(diff <(echo "$expected") <(echo "$installed"))"
[[ -x $game ]] || fail "no program"
desktop-file-validate "$share/applications/$app.desktop" || fail "desktop entry"
appstreamcli validate --pedantic --no-net "$share/metainfo/$app.metainfo.xml" \
  >"$work/appstream.log" || fail "metainfo: $(cat "$work/appstream.log")"
grep -q '<project_license>MIT</project_license>' "$share/metainfo/$app.metainfo.xml" ||
  fail "the metainfo names no licence"
# The licence travels with every copy.
grep -q '^License: Expat$' "$share/doc/mipo/copyright" && grep -q 'Permission is hereby granted' \
  "$share/doc/mipo/copyright" || fail "no licence in $share/doc/mipo/copyright"
gzip -t "$share/man/man6/mipo.6.gz" || fail "man page"
if [[ -d $repo/dist/icons ]]; then
  for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x$size/apps/$app.png
    [[ $(identify-im6.q16 -format %wx%h "$icon" 2>/dev/null) == "${size}x$size" ]] ||
      fail "icon $icon is missing or not $size pixels square"
  done
fi

listing() { (cd "$share/mipo" && find . | sort); }
before=$(listing)

export HOME=$work/home XDG_DATA_HOME=$work/xdg
mkdir "$HOME"
saves=$XDG_DATA_HOME/mipo
start_xvfb
start() {  # starts "$@" from / and waits for its window
  (cd / && SDL_AUDIODRIVER=dummy exec "$@") 2>"$work/game.log" &
  game_pid=$!
  window=$(window_of '^mipo$') || fail "no window from $*"
}
stop() {
  kill -TERM "$game_pid"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [[ $status -eq 0 ]] || fail "asked to quit, the game returned $status"
}

start "$game"
# The pictures are there: the title exactly as mipo-sim draws it.
expect_window_shows "$(sim_title)"

set +e
# (The invisible driver keeps the message box for a game with no terminal off: window_message.sh.)
message=$(cd / && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$game" 2>&1)
status=$?
set -e
[[ $status -eq 255 && $(printf '%s\n' "$message" | wc -l) -eq 1 ]] ||
  fail "a second copy returned $status: $message"

play_easy_run "$saves/deta.dat"
stop
replays=("$saves"/replays/*.replay)
[[ -f ${replays[0]} && -f $saves/best.replay ]] || fail "no replays in $saves"
# Only the game's own lines: the libraries under SDL have their own things to say now and then.
! grep -q '^mipo:' "$work/game.log" || fail "the game complained"
[[ $(listing) == "$before" ]] || fail "wrote into the installed data"

if [[ $mode == install ]]; then
  # The program alone finds nothing: one line naming where it looked, status 4, no window.
  mkdir "$work/alone"
  cp "$game" "$work/alone/"
  set +e
  message=$(cd / && SDL_VIDEODRIVER=dummy "$work/alone/mipo" 2>&1)
  status=$?
  set -e
  [[ $status -eq 4 && $(printf '%s\n' "$message" | wc -l) -eq 1 && $message == *"$work/alone/"* ]] ||
    fail "without its data the game returned $status: $message"
  # Told where the data is, with nowhere to save: it plays on, saying so once.
  : >"$work/not-a-folder"
  XDG_DATA_HOME=$work/not-a-folder MIPO_DATA_DIR=$share/mipo start "$work/alone/mipo"
  sleep 0.5
  stop
  # The game's own lines only, as above: a library under SDL may add one of its own.
  [[ $(grep -c '^mipo:' "$work/game.log") -eq 1 ]] &&
    grep -q "^mipo: .*playing without saving" "$work/game.log" ||
    fail "expected one line about saving"
fi
echo "installed game ($mode) passed"
