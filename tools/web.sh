#!/usr/bin/env bash
# The game in a browser: `bash tools/web.sh [build]` installs what it needs (Debian's
# emscripten) and builds the page into build-web/site/, a folder any static host can serve;
# `sim` builds only the simulator for node (build-web/mipo-sim.js); `serve` builds, then serves
# the page on 127.0.0.1 at a free port and prints the address. BUILD_WEB names another folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WEB:-$repo/build-web}
command=${1:-build}

install() {
  local missing=()
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  install emscripten cmake ninja-build nodejs
  # The optimiser needs Debian's acorn, which node finds only here.
  export NODE_PATH=/usr/share/nodejs
  if [[ ! -f "$out/CMakeCache.txt" ]]; then
    emcmake cmake -S "$repo/platform/web" -B "$out" -G Ninja >/dev/null
  fi
  cmake --build "$out" -j 2 "$@"
}

case "$command" in
  build) build ;;
  sim) build --target mipo-sim ;;
  serve)
    build
    exec node "$repo/platform/web/serve.mjs" "$out/site"
    ;;
  *)
    echo "usage: web.sh [build|sim|serve]" >&2
    exit 2
    ;;
esac
