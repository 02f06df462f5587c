#!/usr/bin/env bash
# The folders are layers: a folder's files include files of the folders below it, never of one
# above, so the graph of `#include "folder/file.h"` between folders has no cycle. Also, only
# the drivers (programs and the high-score server, the shell's frame loop, playback set-up and
# its own screens over the game, tests, benchmarks, the kit itself) include platform/host.h; the
# rules and the title menu never do.
# usage: layers.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)

# Prints "from to" for every include of a file in another folder, one per pair of folders.
folder_edges() {
  (cd "$1" && find . -path './build*' -prune -o -path ./.git -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print) |
    while read -r file; do
      file=${file#./}
      sed -n 's|^#include "\(.*\)/[^/]*"$|\1|p' "$1/$file" |
        while read -r to; do
          if [[ "$to" != "$(dirname "$file")" ]]; then echo "$(dirname "$file") $to"; fi
        done
    done | sort -u
}

# tsort exits non-zero and names the folders of a loop when there is one.
acyclic() { folder_edges "$1" | tsort >/dev/null; }

# The check must see a cycle when there is one: two folders that include each other.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/low" "$fixture/high"
echo '#include "high/b.h"' >"$fixture/low/a.h"
echo '#include "low/a.h"' >"$fixture/high/b.h"
if acyclic "$fixture" 2>/dev/null; then
  echo "FAIL: the cycle check passed a tree where low/ and high/ include each other" >&2
  exit 1
fi

if ! acyclic "$root"; then
  echo "FAIL: the folders include each other in a loop (named above); these includes cross:" >&2
  folder_edges "$root" | sed 's/^/  /' >&2
  exit 1
fi

hosts=$(cd "$root" && grep -rl --include='*.cpp' --include='*.h' '^#include "platform/host.h"' \
  --exclude-dir='build*' --exclude-dir=.git . |
  grep -Ev '^\./(platform|tests|bench|tools|server)/|^\./shell/(main|drive|playback|player|screens|screens_draw)\.(cpp|h)$' || true)
if [[ -n "$hosts" ]]; then
  echo "FAIL: game code includes platform/host.h, which only the drivers may:" >&2
  echo "$hosts" | sed 's/^/  /' >&2
  exit 1
fi
