#!/usr/bin/env bash
# One commit of the record flushed to the disk (synchronous=FULL, the store's choice) against one
# flushed only at checkpoints (NORMAL), and the store's own commit, run by turns: normal, full,
# store, normal, full, store… ROUNDS times (default 7), then the median of each, with the load.
#   bash bench/commit_durability.sh build/release/bench/commit_bench
set -euo pipefail
bench=${1:-build/release/bench/commit_bench}
rounds=${ROUNDS:-7}
out=$(mktemp -d)
for round in $(seq "$rounds"); do
  for case in "BM_PlainCommit/full:0/extra_row_bytes:0/" "BM_PlainCommit/full:1/extra_row_bytes:0/" \
              "BM_StoreCommit/extra_row_bytes:0/"; do
    "$bench" --benchmark_filter="$case" --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
      grep -v '^name' >> "$out/runs.csv"
  done
  cut -d' ' -f1 /proc/loadavg >> "$out/load"
done
python3 - "$out/runs.csv" "$out/load" <<'PY'
import csv, statistics, sys
times = {}
for row in csv.reader(open(sys.argv[1])):
    times.setdefault(row[0], []).append(float(row[2]))
for name, values in times.items():
    print(f"{name}: median {statistics.median(values):.3f} ms of {len(values)} runs "
          f"(from {min(values):.3f} to {max(values):.3f})")
loads = [float(x) for x in open(sys.argv[2])]
print(f"load average {min(loads)} to {max(loads)}")
PY
rm -rf "$out"
