#!/usr/bin/env bash
# Load on the high-score server: concurrent clients on loopback submitting distinct real replays
# of 1, 10 and 60 minutes of play, on SQLite and (with PostgreSQL's programs) PostgreSQL. Prints
# a table: verified submissions a second, p50/p99 latency, server CPU and peak memory; then
# ten-minute replays paced at half the rate found, for the latency there.
#
#   bash bench/scores_load.sh [build folder] [clients] [sqlite,postgresql]
#
# A benchmark, not a test: it takes a minute or two and checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for file in "$build/server/mipo-scores" "$build/mipo-sim"; do
  [[ -x $file ]] || { echo "scores_load.sh: $file is missing: build it first" >&2; exit 1; }
done
exec python3 bench/scores_load.py "$build/server/mipo-scores" "$build/mipo-sim" "${2:-8}" \
  "${3:-sqlite,postgresql}"
