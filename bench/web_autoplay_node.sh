#!/usr/bin/env bash
# The whole game autoplayed headless under node (the web build's WebAssembly) against the native
# program, in turns, on fresh records:
#   bash bench/web_autoplay_node.sh [native veltrap] [veltrap_node.js] [game seconds] [runs]
# Both play `--headless --autoplay --seconds N --seed 5 --frame-ms 33.333` with the source tree's
# assets, a game the two play the same to the end (docs/web-build.md), so both do the same work;
# prints each run's wall time, the medians and their ratio, and whether the records ended the same.
# The node program: cmake --build --preset web --target veltrap_node.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release/app/veltrap}
wasm=${2:-build/web/web/veltrap_node.js}
seconds=${3:-600}
runs=${4:-3}
for program in "$native" "$wasm"; do
  [[ -f $program ]] || { echo "web_autoplay_node: no program at '$program'" >&2; exit 2; }
done
work=$(mktemp -d /tmp/veltrap-web-autoplay-XXXXXX)
trap 'rm -rf "$work"' EXIT

play() {  # play <name> <run> <command...>: the wall time (ms) in $work/<name>.times
  local name=$1 run=$2; shift 2
  local data="$work/$name-$run"
  mkdir -p "$data"
  local start end
  start=$(date +%s%N)
  "$@" --headless --autoplay --seconds "$seconds" --seed 5 --frame-ms 33.333 \
    --assets "$PWD/assets" --data-dir "$data" \
    --trace "$data/trace.jsonl" 2>"$data/stderr" || {
    echo "web_autoplay_node: $name failed; its last words:" >&2
    tail -n 5 "$data/stderr" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" >>"$work/$name.times"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  play native "$run" "$native"
  play node "$run" node --no-experimental-fetch "$wasm"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$seconds" <<'PY'
import json, statistics, sys
work, seconds = sys.argv[1], float(sys.argv[2])
def times(name):
    with open(f"{work}/{name}.times") as f:
        return [int(x) / 1000 for x in f.read().split()]
def record(name):
    with open(f"{work}/{name}-1/trace.jsonl") as f:
        return json.loads(f.read().splitlines()[-1])["record"]
native, node = times("native"), times("node")
for name, values in (("native", native), ("node", node)):
    m = statistics.median(values)
    print(f"{name}: {' '.join(f'{v:.2f}' for v in values)} s; median {m:.2f} s "
          f"({seconds / m:.0f}x real time)")
print(f"node / native: {statistics.median(node) / statistics.median(native):.2f}x")
same = record("native") == record("node")
level = record("node").get("level")
print(f"records at the end: {'the same' if same else 'DIFFER'}; level {level}")
PY
