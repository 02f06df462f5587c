#!/usr/bin/env bash
# Builds the game alone and starts it from the repository root, where its deta/ folder is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh play
# A build/ folder that already exists keeps the generator it was made with (and its options):
# asking for another one would make cmake refuse.
if [[ -f build/CMakeCache.txt ]]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target mipo
exec ./build/mipo "$@"
