#!/usr/bin/env bash
# Load on the high-score server from a grown database: concurrent clients on loopback submitting
# new real plays of 1 and 10 minutes to a database already holding 0, 10,000 and 100,000
# replays, on SQLite and (with PostgreSQL's programs) PostgreSQL with fsync on, at the server's
# default queue. Prints tables: verified submissions a second, p50/p99 latency, server CPU per
# submission and per GET /, peak memory, and the start with the schema brought up to date.
#
#   bash bench/scores_load.sh [build folder] [clients] [sqlite,postgresql] [sizes] [counts] [modes]
#
# sizes: replays held, "0,10000,100000"; counts: "N1,N10,NPACED,NPAGE", the 1-minute and
# 10-minute floods, the paced 10-minute ones and the GET / requests, "200,100,100,200";
# modes: "free" (the default) or "free,ranked", each ranked submission a ticket and a session on
# its seed, the stamp and the pace written as the game's (ranked play's cost).
# SCORES_SERVER=PATH measures another build's mipo-scores (an older one, for figures before).
# A benchmark, not a test: it takes a few minutes and checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
server=${SCORES_SERVER:-$build/server/mipo-scores}
for file in "$server" "$build/mipo-sim"; do
  [[ -x $file ]] || { echo "scores_load.sh: $file is missing: build it first" >&2; exit 1; }
done
exec python3 bench/scores_load.py "$server" "$build/mipo-sim" "${2:-8}" \
  "${3:-sqlite,postgresql}" "${4:-0,10000,100000}" "${5:-200,100,100,200}" "${6:-free}"
