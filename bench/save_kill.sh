#!/usr/bin/env bash
# The full kill trial (CTest's save_kill runs 30): 300 kills at random instants over the second
# after a new best, each followed by a start that must find the high score, best.replay and the
# outbox agreeing. Prints how many kept the new score, lost its run or mismatched.
# usage: bench/save_kill.sh [BUILD] [TRIALS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
exec bash "$here/tests/save_kill.sh" "$build/tests/save_kill" "${2:-300}"
