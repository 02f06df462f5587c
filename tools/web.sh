#!/usr/bin/env bash
# The game in a browser: `bash tools/web.sh [build]` installs what it needs (Debian's
# emscripten) and builds the page into build-web/site/, a folder any static host can serve;
# `sim` builds only the simulator for node (build-web/mipo-sim.js); `serve` builds, then serves
# the page on 127.0.0.1 at a free port and prints the address; `test` also installs chromium and
# the test driver (npm ci) and runs the browser tests against NATIVE_SIM (default
# build/mipo-sim); `zip` builds, then packs the site into build-web/mipo-web.zip for a game
# portal (index.html at its root). BUILD_WEB names another folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WEB:-$repo/build-web}
command=${1:-build}

install() {
  local missing=()
  for package in "$@"; do
    # Node.js from elsewhere brings its own npm, which Debian's npm package would conflict with.
    [[ "$package" == npm ]] && command -v npm >/dev/null && continue
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  # A C++ compiler and SDL_image for this machine: the title's pictures are decoded at build time.
  install emscripten cmake ninja-build nodejs g++ pkg-config libsdl2-dev libsdl2-image-dev
  # The optimiser needs Debian's acorn, which node finds only here.
  export NODE_PATH=/usr/share/nodejs
  # A folder configured from the page's old place is configured afresh.
  local cache="$out/CMakeCache.txt"
  if [[ -f "$cache" ]] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$repo/programs/page" "$cache"; then
    rm -rf "$cache" "$out/CMakeFiles"
  fi
  if [[ ! -f "$out/CMakeCache.txt" ]]; then
    emcmake cmake -S "$repo/programs/page" -B "$out" -G Ninja >/dev/null
  fi
  cmake --build "$out" -j 2 "$@"
}

case "$command" in
  build) build ;;
  sim) build --target mipo-sim --target mipo-web-kit-test ;;
  serve)
    build >&2  # standard output is the address alone
    exec node "$repo/programs/page/serve.mjs" "$out/site"
    ;;
  zip)
    build >&2  # standard output is the ZIP's name alone
    rm -f "$out/mipo-web.zip"
    if command -v zip >/dev/null; then
      # -X: no owners or extra times, only what a portal unpacks; not the precompressed copies,
      # which a portal's own server would not send.
      (cd "$out/site" && zip -qrX "$out/mipo-web.zip" . -x '*.gz' '*.br')
    else
      python3 - "$out/site" "$out/mipo-web.zip" <<'EOF'
import os, sys, zipfile
site, archive = sys.argv[1:]
with zipfile.ZipFile(archive, 'w', zipfile.ZIP_DEFLATED) as out:
    for folder, _, names in sorted(os.walk(site)):
        for name in sorted(names):
            if name.endswith(('.gz', '.br')):
                continue
            file = os.path.join(folder, name)
            out.write(file, os.path.relpath(file, site))
EOF
    fi
    echo "$out/mipo-web.zip"
    ;;
  test)
    install chromium npm python3
    build
    (cd "$repo/tests/web" && npm ci --no-audit --no-fund --silent)
    native=${NATIVE_SIM:-$repo/build/mipo-sim}
    bash "$repo/tests/web_sim.sh" "$native" "$repo" "$out"
    bash "$repo/tests/web/page_test.sh" "$native" "$repo" "$out"
    ;;
  *)
    echo "usage: web.sh [build|sim|serve|zip|test]" >&2
    exit 2
    ;;
esac
