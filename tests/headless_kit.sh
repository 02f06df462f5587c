#!/usr/bin/env bash
# The programs that only check replays (mipo-sim without pictures, mipo-scores and its workers)
# stand on the headless kit: neither links nor loads SDL or an image, font or sound library, and
# their verdicts are the desktop kit's, word for word, on genuine and forged replays alike.
# mipo-sim hands a command line asking for pictures to mipo-sim-sdl, which does load SDL.
# usage: headless_kit.sh MIPO_SIM MIPO_SIM_SDL MIPO_SCORES|"" SOURCE_DIR
set -euo pipefail
sim=$(realpath "$1")
desktop=$(realpath "$2")
scores=${3:+$(realpath "$3")}
root=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What a headless program must never bring in: the desktop kit's libraries and what they pull.
forbidden='lib(SDL2|fontconfig|freetype|harfbuzz|graphite2|png|jpeg|turbojpeg|tiff|webp|Lerc|jbig'
forbidden+='|mpg123|mp3lame|asound|pulse|pulsecommon|samplerate|sndfile|FLAC|vorbis|vorbisenc|opus'
forbidden+='|ogg|X11|Xext|Xcursor|Xi|Xfixes|Xrandr|Xss|Xrender|xcb|xkbcommon|wayland|decor|drm|gbm'
forbidden+='|dbus|glib)([^A-Za-z]|$)'

# Every library a running program had: LD_DEBUG names each one it initialises, dlopen's too.
loaded() { grep -o 'calling init: [^ ]*' "$1" | sed 's/calling init: //' | sort -u; }

clean() {
  local what=$1 list=$2
  if grep -E "$forbidden" <<<"$list" >&2; then fail "$what has the libraries above"; fi
}

# The check must see what it looks for: the desktop kit's simulator has SDL.
grep -Eq "$forbidden" <<<"$(ldd "$desktop")" || fail "the check finds no SDL in mipo-sim-sdl"

cd "$work"
ln -s "$root/deta" deta
replay=$root/bench/twelve-minutes.replay
programs=("$sim")
[[ -n $scores ]] && programs+=("$scores")
for program in "${programs[@]}"; do
  clean "$(basename "$program")'s NEEDED" "$(readelf -d "$program" | grep NEEDED)"
  clean "$(basename "$program") under ldd" "$(ldd "$program")"
done
LD_DEBUG=libs "$sim" --replay "$replay" >/dev/null 2>sim.libs || fail "mipo-sim --replay failed"
clean "mipo-sim --replay as it ran" "$(loaded sim.libs)"
[[ -n $(loaded sim.libs) ]] || fail "LD_DEBUG named no library: the run check sees nothing"
if [[ -n $scores ]]; then
  LD_DEBUG=libs "$scores" verify "$replay" >/dev/null 2>scores.libs || fail "verify failed"
  clean "mipo-scores verify as it ran" "$(loaded scores.libs)"
fi

# Pictures are still drawn, by the desktop kit, from the same command line.
LD_DEBUG=libs "$sim" --replay "$replay" --frames 2 --shots shots >/dev/null 2>shots.libs &&
  fail "a replay cut short by --frames passed"
[[ -s shots/frame-000001.png ]] || fail "mipo-sim --shots drew no picture"
loaded shots.libs | grep -q 'libSDL2-' || fail "mipo-sim --shots did not run on the desktop kit"
# Alone, without mipo-sim-sdl beside it, it says so and cannot run (status 4), drawing nothing.
mkdir alone
cp "$sim" alone/mipo-sim
status=0
alone/mipo-sim --replay "$replay" --shots lost 2>alone.err || status=$?
[[ $status == 4 && ! -e lost ]] || fail "mipo-sim without mipo-sim-sdl: status $status"
grep -q "^mipo-sim: cannot start '.*/alone/mipo-sim-sdl'" alone.err ||
  fail "mipo-sim without mipo-sim-sdl said: $(cat alone.err)"

# Verdicts: the attack itself is each fixture.
two=$root/tests/replays/two-runs.replay
cp "$two" genuine.replay
cp "$replay" long.replay
sed 's/score 224/score 225/' "$two" >raised.replay
awk 'NR == 12 {$0 = "9 X"} 1' "$two" >keyed.replay
head -n 20 "$two" >cut.replay
sed 's/# version 1/# version 9/' "$two" >version.replay
awk '/^# check 6000 / {sub(/ [0-9a-f]+$/, " 0123456789abcdef")} 1' "$replay" >check.replay
printf '# mipo replay\n# version 1\n# seed 1\n# frames 99999999999999999999\n' >huge.replay
cp "$root/tests/replays/page.replay" page.replay
for name in genuine long page raised keyed cut version check huge; do
  file=$name.replay
  status=0
  "$sim" --replay "$file" >headless.out 2>headless.err || status=$?
  desktop_status=0
  "$desktop" --replay "$file" >desktop.out 2>desktop.err || desktop_status=$?
  [[ $status == "$desktop_status" ]] || fail "$name: status $status headless, $desktop_status on SDL"
  cmp -s headless.out desktop.out || fail "$name: the scores differ between the kits"
  cmp -s headless.err desktop.err || fail "$name: the messages differ between the kits"
  [[ -z $scores ]] && continue
  scores_status=0
  "$scores" verify "$file" >server.out 2>server.err || scores_status=$?
  if ((status == 0)); then
    ((scores_status == 0)) || fail "$name: the server refused a replay mipo-sim passes"
    cmp -s headless.out server.out || fail "$name: the server's scores differ from mipo-sim's"
  else
    ((scores_status != 0)) || fail "$name: the server took a replay mipo-sim refuses"
    # The server names the file on every line and itself where the game says "this game".
    expected=$(head -n 1 headless.err |
      sed -E "s/^mipo-sim: ($file: )?/mipo-scores: $file: /; s/this game/this server/g")
    [[ $(head -n 1 server.err) == "$expected" ]] ||
      fail "$name: the server says '$(head -n 1 server.err)', mipo-sim '$expected'"
  fi
done
echo "headless kit: no desktop library, the same verdicts"
