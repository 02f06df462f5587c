#!/usr/bin/env bash
# Kills mipo-sim with SIGKILL at a random moment of a session that saves a new high score after
# every run, N times, recording the session as the game does (replays/, best.replay). After each
# kill the score file must hold the old score or one the session saved, as 4 bytes, and
# best.replay, when there is one, a whole session; the temporary files a kill leaves (of the
# score, best.replay and the sessions) must be gone after the next start.
#
#   bash tools/crash-trial.sh [N] [path/to/mipo-sim]      (defaults: 1000, build/mipo-sim)
#
# Exits 1 if any file was bad or any temporary file outlived the next start.
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-1000}
sim=$(realpath "${2:-build/mipo-sim}")
[[ -x $sim ]] || { echo "no simulator at $sim: build it first" >&2; exit 2; }

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# No pictures or sounds: only the score file matters here, and the session starts faster.
mkdir "$work/deta"
old_score=1
old_bytes=$(printf '\\x%02x\\x00\\x00\\x00' "$old_score")

# Starts, Easy; then runs of growing length, each ended with Escape and followed by a fresh
# start from the title, so nearly every return to the title saves a higher score.
{
  printf '9\n1 Z\n9\n1 Z\n'
  for ((run = 1; run <= 120; run++)); do
    printf '%d\n1 Esc\n9\n1 Z\n9\n1 Z\n' $((run * 3))
  done
  printf '1 Esc\n9\n1 X\n'  # and quit
} >"$work/session.keys"
: >"$work/empty.keys"

score_of() {  # the file's 4 bytes as a signed little-endian number
  od -An -t d4 -N 4 "$1" | tr -d ' '
}

# One whole session: how long it takes and every score it can leave behind.
printf "$old_bytes" >"$work/deta/deta.dat"
start=$(date +%s%N)
(cd "$work" && "$sim" --seed 1 --keys session.keys --record --trace trace.jsonl)
session_ms=$((($(date +%s%N) - start) / 1000000))
# The title is where scores are saved: what it shows is what the file may hold.
grep '"screen":"title"' "$work/trace.jsonl" | grep -o '"highScore":[0-9-]*' | cut -d: -f2 |
  sort -un >"$work/valid"
echo "$old_score" >>"$work/valid"
saves=$(($(sort -un "$work/valid" | wc -l) - 1))
rm -f "$work/trace.jsonl"
echo "session: ${session_ms} ms, ${saves} saves; killing it ${trials} times"

# The temporaries of each kind of save, by a pattern under deta/.
kinds=(score best session)
declare -A pattern=([score]='.deta.dat.*' [best]='.best.replay.*' [session]='replays/.*.replay.*')
declare -A by_kills=([score]=0 [best]=0 [session]=0) after_start=([score]=0 [best]=0 [session]=0)
count() {  # the temporaries of kind $1 there now
  (cd "$work/deta" && shopt -s nullglob dotglob && set -- ${pattern[$1]} && echo $#)
}
old=0 new=0 bad=0 bad_best=0
window_ms=$((session_ms + session_ms / 10 + 1))
for ((trial = 1; trial <= trials; trial++)); do
  printf "$old_bytes" >"$work/deta/deta.dat"
  delay=$(((RANDOM * 32768 + RANDOM) % window_ms))
  (cd "$work" && exec "$sim" --seed 1 --keys session.keys --record >/dev/null 2>&1) &
  pid=$!
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""

  file="$work/deta/deta.dat"
  if [[ -f $file && $(stat -c %s "$file") -eq 4 ]] && grep -qx -- "$(score_of "$file")" "$work/valid"; then
    if [[ $(score_of "$file") -eq $old_score ]]; then old=$((old + 1)); else new=$((new + 1)); fi
  else
    bad=$((bad + 1))
    echo "trial $trial: bad score file after a kill at ${delay} ms" >&2
  fi
  best="$work/deta/best.replay"
  if [[ -e $best ]] && ! { head -1 "$best" | grep -qx '# mipo replay' &&
    [[ $(tail -c 1 "$best" | od -An -c | tr -d ' ') == '\n' ]]; }; then
    bad_best=$((bad_best + 1))
    echo "trial $trial: best.replay cut short after a kill at ${delay} ms" >&2
  fi
  for kind in "${kinds[@]}"; do by_kills[$kind]=$((by_kills[$kind] + $(count "$kind"))); done
  # The next start, which saves nothing: what it leaves is what piles up.
  (cd "$work" && "$sim" --seed 1 --keys empty.keys --frames 0 >/dev/null 2>&1) || true
  for kind in "${kinds[@]}"; do
    after_start[$kind]=$((after_start[$kind] + $(count "$kind")))
  done
  (cd "$work/deta" && shopt -s nullglob dotglob &&
    rm -f ${pattern[score]} ${pattern[best]} ${pattern[session]})
done

echo "kills: $trials  score file old: $old  new: $new  bad: $bad  best.replay cut short: $bad_best"
printf '%-26s %10s %10s %10s\n' "temporary files" "high score" "best.replay" "sessions"
printf '%-26s %10s %10s %10s\n' "right after a kill" "${by_kills[score]}" "${by_kills[best]}" \
  "${by_kills[session]}"
printf '%-26s %10s %10s %10s\n' "after the next start" "${after_start[score]}" \
  "${after_start[best]}" "${after_start[session]}"
left=$((after_start[score] + after_start[best] + after_start[session]))
[[ $bad -eq 0 && $bad_best -eq 0 && $left -eq 0 ]]
