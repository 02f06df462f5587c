#!/usr/bin/env bash
# The HTTP front under small attacks (bench/http_attacks.py): a row per attack, for this
# build's server and, when given, another one to compare (an older build's mipo-scores).
#
#   bash bench/http_attacks.sh [build folder] [other mipo-scores] [attack,...]
#
# A benchmark, not a test: it takes a few minutes and checks nothing (tests/server/
# http_attacks.py does). Opens 10,000 connections: the hard limit of descriptors must allow it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for server in "$build/server/mipo-scores" ${2:+"$2"}; do
  python3 bench/http_attacks.py "$server" "$build/mipo-sim" ${3:+"$3"}
done
