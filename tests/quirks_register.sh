#!/usr/bin/env bash
# Every QUIRK(name) marked in the code has a row in QUIRKS.md, and every row is marked in the code.
set -euo pipefail
cd "$1"
marked=$(grep -rhoE 'QUIRK\([a-z0-9-]+\)' shell run runner course platform | sed 's/QUIRK(\(.*\))/\1/' | sort -u)
listed=$(grep -oE '^\| `[a-z0-9-]+` \|' QUIRKS.md | sed 's/^| `\(.*\)` |/\1/' | sort -u)
if [[ "$marked" != "$listed" ]]; then
  echo "QUIRKS.md and the QUIRK marks in the code disagree:"
  diff <(echo "$listed") <(echo "$marked") | sed -n 's/^< /  listed, not marked: /p; s/^> /  marked, not listed: /p'
  exit 1
fi
echo "$(echo "$marked" | wc -l) intended oddities, each marked and listed"
