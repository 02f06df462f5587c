#!/usr/bin/env bash
# Builds everything and runs every test: a release build, then one under ASan and UBSan, then
# one under ThreadSanitizer, then the fuzzers and the formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
jobs=$(nproc)
everything=(-DBUILD_TESTING=ON -DMIPO_BENCH=ON -DMIPO_ASSETGEN=ON)

# Ninja for a new folder; one that exists keeps the generator it was made with.
configure() {
  local folder=$1
  shift
  if [[ -f "$folder/CMakeCache.txt" ]]; then
    cmake -S . -B "$folder" "$@"
  else
    cmake -S . -B "$folder" -G Ninja "$@"
  fi
}

configure build -DCMAKE_BUILD_TYPE=Release "${everything[@]}"
cmake --build build -j "$jobs"
# The browser build, which the release tests play against the native simulator and in chromium
# (about 3 minutes to build afresh on two cores, 2 minutes of tests).
bash tools/web.sh
ctest --test-dir build --output-on-failure -j "$jobs"

configure build-asan -DCMAKE_BUILD_TYPE=Debug -DMIPO_SANITIZE=ON "${everything[@]}"
cmake --build build-asan -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# ThreadSanitizer over the same tests (the game and its tests alone): the font search, the music
# decode, the replay writer and the audio callback each run on a thread of their own.
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIPO_TSAN=ON -DBUILD_TESTING=ON
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs"

# libFuzzer on the key-script parser, the high-score reader, the replay reader, the picture and
# sound checks (with the decoders behind them) and the settings reader, about 30 s each, built
# with clang in a folder of its own; an input that takes over 10 s is a failure. Seeds are copied
# so the corpus grows outside the repository.
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIPO_SANITIZE=ON -DMIPO_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz -j "$jobs" --target mipo-fuzz-key-script mipo-fuzz-high-score \
  mipo-fuzz-replay mipo-fuzz-asset-file mipo-fuzz-settings
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir "$corpus/keys" "$corpus/score" "$corpus/replay" "$corpus/asset" "$corpus/settings"
cp tests/scripts/*.keys "$corpus/keys/"
cp tests/replays/*.replay "$corpus/replay/"
cp deta/*.bmp deta/*.JPG deta/*.png deta/*.mp3 "$corpus/asset/"
cp tests/settings/*.ini "$corpus/settings/"
for target in key-script:keys high-score:score replay:replay asset-file:asset settings:settings; do
  echo "fuzzing ${target%%:*} for 30 s"
  build-fuzz/tests/fuzz/mipo-fuzz-${target%%:*} -max_total_time=30 -max_len=4096 -timeout=10 \
    "$corpus/${target#*:}" 2>"$corpus/log" || { cat "$corpus/log"; exit 1; }
  grep -E '^Done [0-9]+ runs' "$corpus/log"
done

files=$(git ls-files '*.cpp' '*.h')
if [[ -n "$files" ]]; then
  clang-format --dry-run --Werror $files
fi
echo "All tests passed."
