#!/usr/bin/env bash
# Kills the game at random instants over the second after a run that set a new best (the
# instants denser near the start of that second, where the saving happens), starts it
# again, and checks the saves agree: a kept new score has its best.replay (the best run of which
# is that score) and its run in the outbox; a score not kept leaves best.replay the old session.
# Then plays three times on a disk all but full. Prints the figures; fails on any lost or
# mismatched trial.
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
# The saves in $dir after the start that follows a trial, counted.
check() {
  local score best queued=no file
  score=$(stored "$dir/deta/deta.dat")
  best=$(best_of "$dir/deta/best.replay")
  for file in "$dir"/deta/outbox/*.replay; do
    if [[ -f $file && $(best_of "$file") == "$score" ]]; then queued=yes; fi
  done
  if [[ $best != "$score" ]]; then
    mismatched=$((mismatched + 1))
    echo "trial $1: deta.dat $score, best.replay $best"
  fi
  if ((score > old)); then
    kept=$((kept + 1))
    if [[ $queued != yes ]]; then
      lost=$((lost + 1))
      echo "trial $1: score $score kept but not queued"
    fi
  elif ((score != old)); then
    mismatched=$((mismatched + 1))
    echo "trial $1: deta.dat holds $score, neither the old best nor a new one"
  fi
}
for ((trial = 1; trial <= trials; trial++)); do
  dir=$work/trial
  rm -rf "$dir"
  cp -a "$work/start" "$dir"
  # Over the second, denser near its start where the saving is: the square of an even draw.
  draw=$((RANDOM % 1000))
  wait_ms=$((draw * draw / 1000))
  mkfifo "$dir/said"
  (
    cd "$dir"
    exec "$program" play 300 2> stderr
  ) > "$dir/said" &
  pid=$!
  # Read from a FIFO, the kill's instant counts from the line itself, not from a poll.
  exec 3< "$dir/said"
  read -r -u 3 line || true
  if ((wait_ms > 0)); then sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"; fi
  kill -9 "$pid" 2>/dev/null || unfinished=$((unfinished + 1))
  wait "$pid" 2>/dev/null || true
  exec 3<&-
  (cd "$dir" && "$program" again > /dev/null 2>> stderr)
  check "$trial (kill at ${wait_ms} ms)"
done
# A disk all but full: the few bytes of a score fit, a replay does not (a file size limit, its
# signal ignored, so writes fail as on a full disk). Played to the end, then started again.
for ((trial = 1; trial <= 3; trial++)); do
  dir=$work/trial
  rm -rf "$dir"
  cp -a "$work/start" "$dir"
  (
    cd "$dir"
    exec python3 -c 'import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))
os.execv(sys.argv[1], sys.argv[1:])' "$program" play 300 2> stderr
  ) > /dev/null || true
  (cd "$dir" && "$program" again > /dev/null 2>> stderr)
  check "$trial on a full disk"
done
echo "save_kill: $trials kills and 3 plays on a full disk; new score kept in $kept, lost $lost," \
  "mismatched $mismatched (the game had quit before the kill in $unfinished)"
((lost == 0 && mismatched == 0))
