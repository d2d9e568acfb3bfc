#!/bin/sh
# One fuzzing run: run.sh <fuzz target> <seed corpus> <work folder> [dictionary]
# Runs for $VELTRAP_FUZZ_SECONDS (20 by default) on the seed corpus and on what earlier runs
# found (kept in <work folder>/corpus, so the seeds in the tree stay as they are). Any finding
# fails the run; the input that caused it is saved in <work folder>/findings/.
set -u
target=$1 seeds=$2 work=$3 dict=${4:-}
mkdir -p "$work/corpus" "$work/findings"
set -- -max_total_time="${VELTRAP_FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$work/findings/"
[ -n "$dict" ] && set -- "$@" -dict="$dict"
# The game's own log lines about every bad input would drown the fuzzer's report: the game's
# stdout and stderr are closed, the fuzzer and the sanitizers report on a copy of stderr.
"$target" "$@" -close_fd_mask=3 "$work/corpus" "$seeds" >"$work/log.txt" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -n 80 "$work/log.txt"
  echo "$(basename "$target"): failed with exit status $status; what it found is in $work/findings/"
  exit $status
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log.txt")
echo "$(basename "$target"): $runs runs, $rate per second, no finding"
