#!/usr/bin/env bash
# How often the pace check flags a genuine session played in the real window. Each session plays
# `mipo --daily` under an Xvfb of its own, against a local mipo-scores (the window has no way to
# start on a ticket's seed from the command line, and a day's attempt is judged by the same pace
# check as a ranked session), with keys held through xdotool: runs of Easy and others, jumps now
# and then, some runs ended with Escape and some by the course, 1 to 3 minutes in all. The
# replay the window wrote in its save folder is then sent under a name of its own, as the day's
# attempt, and the server's answer is the judgement: the free board at the game's pace, flagged
# (and why) off it. Quiet rounds play a few sessions at once. The game takes about 1% of a core,
# so sessions alone load nothing: loaded rounds play more at once with busy loops, all held to a
# few cores (taskset), two loops a core, as on a small machine building at twice its cores (the
# other cores are left to whoever else uses the machine). Prints each condition's flagged / total, the shortest and longest stretch
# of play (600 frames less the holds, the figure the check bounds to 9.5 to 12.5 s) and the
# load average seen while it played.
#
#   bash bench/false_flags.sh [build folder] [quiet sessions] [loaded sessions]
#
# Environment: MIPO_FF_QUIET_AT_ONCE (3), MIPO_FF_LOADED_AT_ONCE (8), MIPO_FF_CORES (the cores
# of the loaded rounds, 0-3), MIPO_FF_BURNERS (busy loops there, 8), MIPO_FF_MIN / MIPO_FF_MAX (a session's seconds, 60 / 180),
# MIPO_FF_KEEP (a folder to keep each session's replay and answer in).
# A benchmark, not a test: it takes a while and checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(realpath "${1:-build}")
quiet=${2:-12}
loaded=${3:-24}
quiet_at_once=${MIPO_FF_QUIET_AT_ONCE:-3}
loaded_at_once=${MIPO_FF_LOADED_AT_ONCE:-8}
cores=${MIPO_FF_CORES:-0-3}
burners=${MIPO_FF_BURNERS:-8}
pin=""
min_s=${MIPO_FF_MIN:-60}
max_s=${MIPO_FF_MAX:-180}
for file in "$build/mipo" "$build/server/mipo-scores"; do
  [[ -x $file ]] || { echo "false_flags.sh: $file is missing: build it first" >&2; exit 1; }
done
top=$(mktemp -d)
server_pid=""
burner_pids=()
stop_burners() {
  for pid in "${burner_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  burner_pids=()
}
finish() {
  stop_burners
  if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$top"
}
trap finish EXIT
export SDL_AUDIODRIVER=dummy

"$build/server/mipo-scores" --db "$top/scores.sqlite" --listen 127.0.0.1:0 --rate 0 \
  --name-runs 0 --name-tickets 0 >"$top/server.out" 2>"$top/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$top/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$top/server.out")
[[ -n $url ]] || { echo "the server did not start: $(cat "$top/server.log")" >&2; exit 1; }

# The stretches of play of replay $1, in ms: each pace line's time since the last less the
# holds ended by then, as the server counts them (no speed lines: the game's own speed).
stretches() {
  awk '$1 == "#" && $2 == "hold" { held[n_hold++] = $5 - $4; ends[n_hold - 1] = $5 }
       $1 == "#" && $2 == "pace" {
         spent = 0
         while (next_hold < n_hold && ends[next_hold] <= $4) spent += held[next_hold++]
         print $4 - last - spent; last = $4
       }' "$1"
}

# Holds key $1 in the focused window for $2 seconds.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# One session in folder $1 for about $2 seconds; leaves $1/result: board, stretches, flag.
session() {
  local dir=$1 seconds=$2 name
  name="ff$(basename "$dir")"
  mkdir -p "$dir/deta" "$dir/config/mipo"
  : >"$dir/config/mipo/settings.ini"
  for f in "$repo"/deta/*; do
    [[ "$(basename "$f")" == deta.dat ]] || ln -s "$f" "$dir/deta/"
  done
  echo "scores_server = $url" >"$dir/config/mipo/settings.ini"
  exec 3>"$dir/display"
  ${pin:+taskset -c "$pin"} Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.1; done
  DISPLAY=":$(head -1 "$dir/display")"
  export DISPLAY
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ${pin:+taskset -c "$pin"} "$build/mipo" --daily=1) \
    2>"$dir/game.log" &
  local game=$! window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^mipo$' 2>/dev/null | head -1) && [[ -n $window ]] &&
      break
    sleep 0.1
  done
  xdotool windowfocus --sync "$window"
  sleep 2
  # The day's run first: Easy (the difficulty page opens there). Then runs of any difficulty.
  local end=$((SECONDS + seconds)) first=1
  while ((SECONDS < end)); do
    hold z 0.1; sleep 0.4
    if ((!first)); then
      for _ in $(seq $((RANDOM % 4))); do hold Down 0.1; sleep 0.3; done
    fi
    first=0
    hold z 0.1; sleep 0.4
    # A run: jumps of varied height now and then, until the course ends it or, for some,
    # Escape does after 10 to 40 s.
    local run_end=$((SECONDS + 10 + RANDOM % 31))
    ((run_end < end)) || run_end=$end
    while ((SECONDS < run_end)); do
      hold z "0.$((1 + RANDOM % 3))"
      sleep "0.$((2 + RANDOM % 8))"
    done
    ((RANDOM % 2)) && hold Escape 0.1
    # Game over shows a moment, then the title; X there would quit, so only later.
    sleep 5
  done
  hold Escape 0.1
  sleep 5
  for _ in 1 2 3; do
    kill -0 "$game" 2>/dev/null || break
    hold x 0.1
    sleep 1.5
  done
  wait "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  local replay
  replay=$(ls "$dir"/deta/replays/*.replay 2>/dev/null | head -1)
  if [[ -z $replay ]]; then
    echo "none - no replay" >"$dir/result"
    return
  fi
  jq -n --arg name "$name" --rawfile replay "$replay" '{name: $name, replay: $replay}' \
    >"$dir/submit.json"
  curl -s -H 'Content-Type: application/json' --data-binary "@$dir/submit.json" \
    "$url/api/v1/runs" >"$dir/answer.json"
  local board
  # Judged as a day's attempt: "free" when at the game's pace, else "flagged".
  board=$(jq -r 'if .daily == null then "not-daily:" + (.board // .error // "?")
                 elif .board == "free" then "kept" else .board end' "$dir/answer.json")
  echo "$board $(stretches "$replay" | sort -n | sed -n '1p;$p' | paste -sd,) $(jq -r '.flag // ""' \
    "$dir/answer.json")" >"$dir/result"
  if [[ -n ${MIPO_FF_KEEP:-} ]]; then
    mkdir -p "$MIPO_FF_KEEP"
    cp "$replay" "$MIPO_FF_KEEP/$(basename "$dir").replay"
    cp "$dir/answer.json" "$MIPO_FF_KEEP/$(basename "$dir").json"
  fi
}

# Condition $1: $2 sessions, $3 at once, $4 burners, all on cores $5 (or anywhere). Prints its
# line of the table.
condition() {
  local label=$1 total=$2 at_once=$3 burn=$4 n=0
  pin=${5:-}
  local loads=()
  for _ in $(seq "$burn"); do
    ${pin:+taskset -c "$pin"} bash -c 'while :; do :; done' &
    burner_pids+=($!)
  done
  while ((n < total)); do
    local pids=()
    for _ in $(seq "$at_once"); do
      ((n < total)) || break
      n=$((n + 1))
      session "$top/$label-$n" $((min_s + RANDOM % (max_s - min_s + 1))) &
      pids+=($!)
    done
    while kill -0 "${pids[@]}" 2>/dev/null; do
      loads+=("$(cut -d' ' -f1 /proc/loadavg)")
      sleep 10
    done
    wait "${pids[@]}" 2>/dev/null || true
  done
  stop_burners
  local results
  results=$(for dir in "$top/$label"-*; do cat "$dir/result" 2>/dev/null || echo "none - failed"; done)
  echo "$results" | sed "s/^/  $label: /" >&2
  local flagged sessions lows highs
  sessions=$(echo "$results" | wc -l)
  flagged=$(echo "$results" | grep -vc '^kept ' || true)
  lows=$(echo "$results" | awk '{split($2, s, ","); print s[1]}' | sort -n | head -1)
  highs=$(echo "$results" | awk '{split($2, s, ","); print s[2]}' | sort -n | tail -1)
  local load
  load=$(printf '%s\n' "${loads[@]}" | awk '{ sum += $1; if ($1 > max) max = $1 }
    END { printf "%.1f mean, %.1f max", sum / NR, max }')
  printf '| %s | %d at once, %d busy loops%s | %d / %d | %.3f s | %.3f s | %s |\n' "$label" "$at_once" \
    "$burn" "${pin:+ on cores $pin}" "$flagged" "$sessions" "$(echo "$lows" | awk '{print $1 / 1000}')" \
    "$(echo "$highs" | awk '{print $1 / 1000}')" "$load"
}

echo "$(nproc) cores here; sessions of $min_s to $max_s s" >&2
echo "| condition | played | flagged / sessions | shortest stretch | longest stretch | load average |"
echo "|---|---|---|---|---|---|"
((quiet > 0)) && condition quiet "$quiet" "$quiet_at_once" 0
((loaded > 0)) && condition loaded "$loaded" "$loaded_at_once" "$burners" "$cores"
