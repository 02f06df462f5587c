#!/usr/bin/env bash
# Builds everything and runs every test: a release build, then one under ASan and UBSan, then
# the formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIPO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

files=$(git ls-files '*.cpp' '*.h')
if [[ -n "$files" ]]; then
  clang-format --dry-run --Werror $files
fi
echo "All tests passed."
