#!/usr/bin/env bash
# The folders are layers, in the order the README's "Layout" draws them (the block after its
# "layers, top to bottom" line): a file includes files of its own folder and of the layers
# below it, never of its own layer's other folders or of one above. Every folder holding code
# must be in that list (a folder counts as the longest listed folder it lies in). Also, only
# the drivers (the programs, the shell's frame loop and screens, playback set-up, tests,
# benchmarks, the kit itself) include platform/host.h; the rules and the title menu never do.
# usage: layers.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)

# The README's layers, top first: "RANK FOLDER" lines.
layers() {
  awk '/^<!-- layers, top to bottom -->$/ {on = 1; next}
       on && /^$/ && rank > 0 {exit}
       on && /^    [a-z]/ {rank++; for (i = 1; i <= NF; i++) if ($i ~ /\/$/) print rank, $i}' \
    "$1/README.md" | sed 's|/$||'
}

# Prints "from to" for every include of a file in another folder, one per pair of folders.
folder_edges() {
  (cd "$1" && find . -path './build*' -prune -o -path ./.git -prune -o -path '*/node_modules' \
    -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print) |
    while read -r file; do
      file=${file#./}
      sed -n 's|^#include "\(.*\)/[^/]*"$|\1|p' "$1/$file" |
        while read -r to; do
          if [[ "$to" != "$(dirname "$file")" ]]; then echo "$(dirname "$file") $to"; fi
        done
    done | sort -u
}

# Every include that does not run down the layers, as "from -> to (why)"; nothing when sound.
misplaced() {
  local tree=$1
  declare -A rank=()
  while read -r r folder; do rank[$folder]=$r; done < <(layers "$tree")
  if ((${#rank[@]} == 0)); then
    echo "README.md has no layers list"
    return
  fi
  # The listed folder a folder lies in: the longest listed prefix.
  home() {
    local f=$1
    while [[ -n "$f" && "$f" != . ]]; do
      [[ -n "${rank[$f]:-}" ]] && { echo "$f"; return; }
      [[ "$f" == */* ]] && f=${f%/*} || f=""
    done
  }
  (cd "$tree" && find . -path './build*' -prune -o -path ./.git -prune -o -path '*/node_modules' \
    -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print) | xargs -r -n1 dirname |
    sed 's|^\./||' | sort -u | while read -r folder; do
    [[ -n "$(home "$folder")" ]] || echo "$folder holds code but is not in the README's layers"
  done
  folder_edges "$tree" | while read -r from to; do
    local a b
    a=$(home "$from")
    b=$(home "$to")
    [[ -z "$a" || -z "$b" || "$a" == "$b" ]] && continue
    if ((rank[$a] == rank[$b])); then
      echo "$from -> $to (side by side: $a and $b)"
    elif ((rank[$a] > rank[$b])); then
      echo "$from -> $to (upwards: $a is below $b)"
    fi
  done
}

# The check must see what it looks for: a fixture with a loop, an upward include and a folder
# the list leaves out.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/top" "$fixture/low" "$fixture/left" "$fixture/right" "$fixture/stray"
printf '# x\n\n<!-- layers, top to bottom -->\n\n    top/\n    left/ right/\n    low/\n\n' \
  >"$fixture/README.md"
echo '#include "top/b.h"' >"$fixture/low/a.h"
echo '#include "right/d.h"' >"$fixture/left/c.h"
echo '#include "low/a.h"' >"$fixture/stray/e.h"
found=$(misplaced "$fixture")
for expected in "low -> top (upwards" "left -> right (side by side" "stray holds code"; do
  if [[ "$found" != *"$expected"* ]]; then
    echo "FAIL: the layer check missed '$expected' in its fixture; it found: $found" >&2
    exit 1
  fi
done

found=$(misplaced "$root")
if [[ -n "$found" ]]; then
  echo "FAIL: includes that do not run down the README's layers:" >&2
  echo "$found" | sed 's/^/  /' >&2
  exit 1
fi

hosts=$(cd "$root" && grep -rl --include='*.cpp' --include='*.h' '^#include "platform/host.h"' \
  --exclude-dir='build*' --exclude-dir=.git --exclude-dir=node_modules . |
  grep -Ev '^\./(platform|programs|tests|bench|tools|server)/|^\./shell/(drive|playback|shell_step)\.(cpp|h)$|^\./shell/screens/' ||
  true)
if [[ -n "$hosts" ]]; then
  echo "FAIL: game code includes platform/host.h, which only the drivers may:" >&2
  echo "$hosts" | sed 's/^/  /' >&2
  exit 1
fi
