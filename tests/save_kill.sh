#!/usr/bin/env bash
# Kills the game at random instants over the second after a run that set a new best, starts it
# again, and checks the saves agree: a kept new score has its best.replay (the best run of which
# is that score) and its run in the outbox; a score not kept leaves best.replay the old session.
# Prints the figures; fails on any lost or mismatched trial.
# usage: save_kill.sh SAVE_KILL_PROGRAM TRIALS
set -euo pipefail
program=$(realpath "$1")
trials=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/mipo-save-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# The best score of a replay file (its "# run" lines), or -1 for none.
best_of() {
  if [[ ! -f $1 ]]; then echo -1; return; fi
  sed -n 's/^# run [0-9]* difficulty [0-9]* score \(-\{0,1\}[0-9]*\)$/\1/p' "$1" | sort -n | tail -1 |
    grep . || echo -1
}
stored() {
  if [[ ! -f $1 ]]; then echo 0; return; fi
  od -An -t d4 -N4 "$1" | tr -d ' '
}

# The saves every trial starts from: a best set by a shorter run, sent nowhere.
mkdir -p "$work/start/deta" "$work/start/config"
(cd "$work/start" && "$program" play 100 > /dev/null 2>&1)
old=$(stored "$work/start/deta/deta.dat")
if [[ $old -le 0 || $(best_of "$work/start/deta/best.replay") != "$old" ]]; then
  echo "the first session set no best ($old)"
  exit 1
fi

kept=0 lost=0 mismatched=0 unfinished=0
for ((trial = 1; trial <= trials; trial++)); do
  dir=$work/trial
  rm -rf "$dir"
  cp -a "$work/start" "$dir"
  wait_ms=$((RANDOM % 1000))
  (
    cd "$dir"
    exec "$program" play 300 2> stderr
  ) > "$dir/said" &
  pid=$!
  for ((i = 0; i < 2000; i++)); do
    if grep -q ended "$dir/said" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.005
  done
  sleep "$(printf '0.%03d' "$wait_ms")"
  kill -9 "$pid" 2>/dev/null || unfinished=$((unfinished + 1))
  wait "$pid" 2>/dev/null || true
  (cd "$dir" && "$program" again > /dev/null 2>> stderr)
  score=$(stored "$dir/deta/deta.dat")
  best=$(best_of "$dir/deta/best.replay")
  queued=no
  for file in "$dir"/deta/outbox/*.replay; do
    if [[ -f $file && $(best_of "$file") == "$score" ]]; then queued=yes; fi
  done
  if [[ $best != "$score" ]]; then
    mismatched=$((mismatched + 1))
    echo "trial $trial (kill at ${wait_ms} ms): deta.dat $score, best.replay $best"
  fi
  if ((score > old)); then
    kept=$((kept + 1))
    if [[ $queued != yes ]]; then
      lost=$((lost + 1))
      echo "trial $trial (kill at ${wait_ms} ms): score $score kept but not queued"
    fi
  elif ((score != old)); then
    mismatched=$((mismatched + 1))
    echo "trial $trial: deta.dat holds $score, neither the old best nor a new one"
  fi
done
echo "save_kill: $trials trials, new score kept in $kept, lost $lost, mismatched $mismatched" \
  "(the game had quit before the kill in $unfinished)"
((lost == 0 && mismatched == 0))
