#!/usr/bin/env bash
# Installs the Debian packages mipo needs, if any are missing: `play` (the default) for building
# and playing the game, `test` for everything tools/test.sh builds and runs as well.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libmpg123-dev
  libfontconfig-dev fonts-ipafont-gothic libcurl4-openssl-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev
)
case "${1:-play}" in
  play) ;;
  test)
    packages+=(
      clang-format libgtest-dev libgmock-dev libbenchmark-dev libmp3lame-dev libjpeg-dev
      xvfb xdotool x11-utils x11-apps imagemagick openbox
      clang-14 libclang-rt-14-dev
      desktop-file-utils appstream dpkg-dev fakeroot file lintian
      emscripten nodejs npm chromium
      postgresql
    )
    ;;
  *)
    echo "usage: install-deps.sh [play|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  # Node.js from elsewhere brings its own npm, which Debian's npm package would conflict with.
  [[ "$package" == npm ]] && command -v npm >/dev/null && continue
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
