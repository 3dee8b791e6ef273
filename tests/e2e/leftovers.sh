#!/usr/bin/env bash
# Ends what scenarios left when they were ended before their own clean-up
# could run, as CTest ends one at its time-out (SIGKILL): every process whose
# environment names the scenario's folder (its runs, its desktop's programs,
# the Wine server of a prefix of its own), then the folder.
# Usage: leftovers.sh RUNS, the folder in which each scenario links its own
# while it lasts.
set -uo pipefail

runs=$1
status=0
for link in "$runs"/*; do
  [ -L "$link" ] || continue
  work=$(readlink "$link")
  pids=$(grep -lszF -e "$work/" -e "E2E_SCENARIO_RUN=$work" /proc/[0-9]*/environ | cut -d/ -f3 | paste -sd ' ')
  echo "left by a scenario that was ended: $work${pids:+, and processes $pids}"
  # shellcheck disable=SC2086  # one process a word
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  rm -rf "$work" "$link" || status=1
done
exit "$status"
