#!/usr/bin/env bash
# Builds mipo and starts it from the repository root, where its deta/ folder is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target mipo
exec ./build/mipo
