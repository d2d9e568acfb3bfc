#!/usr/bin/env bash
# How fast the whole game plays itself headless, and how far it gets:
#   bash bench/autoplay_speed.sh [path/to/veltrap] [game seconds]
# Runs `veltrap --headless --autoplay --seconds N` on a fresh record and prints the wall time,
# the speed-up (game seconds per wall second; the aim is 500x) and where the record stands.
set -euo pipefail

veltrap=${1:-build/release/app/veltrap}
seconds=${2:-600}
aim=500

if [[ ! -x $veltrap ]]; then
  echo "autoplay_speed: no program at '$veltrap' (build the release preset first)" >&2
  exit 2
fi
data=$(mktemp -d /tmp/veltrap-autoplay-XXXXXX)
trap 'rm -rf "$data"' EXIT

TIMEFORMAT='%R %U %S'
{ time "$veltrap" --headless --autoplay --seconds "$seconds" --data-dir "$data" \
    2>"$data/stderr"; } 2>"$data/time" || {
  echo "autoplay_speed: veltrap failed; its last words:" >&2
  tail -n 5 "$data/stderr" >&2
  exit 1
}

python3 - "$data/record.db" "$seconds" "$data/time" "$aim" "$data/stderr" <<'EOF'
import sqlite3, sys

record, seconds, times, aim, log = sys.argv[1:]
with open(times) as f:
    wall, user, system = (float(x) for x in f.read().split())
seconds, aim = float(seconds), float(aim)
with sqlite3.connect(record) as db:
    values = dict(db.execute("SELECT key, COALESCE(int_value, text_value) FROM entries"))
with open(log, errors="replace") as f:
    lines = f.read().splitlines()
shots = sum("/Offset/buttonShoot at level" in l for l in lines)
screens = sum("/tick_img at level" in l for l in lines)
done = [l for l in lines if "autoplay: every level is cleared" in l]
blocked = sum("the shot line has been blocked" in l for l in lines)
missed = sum("autoplay: tap" in l and "did not reach" in l for l in lines)
speed = seconds / wall
print(f"game time {seconds:.0f} s in {wall:.2f} s of wall time: {speed:.0f}x "
      f"(aim {aim:.0f}x) {'met' if speed >= aim else 'NOT met'}")
print(f"  CPU {user + system:.2f} s ({seconds / (user + system):.0f}x); the rest of the wall time "
      f"is waiting, mostly for the record's commits to reach the disk")
print(f"reached level {values.get('level')} step {values.get('step')}, "
      f"bonus levels played {max(0, int(values.get('goldlevel', 0) or 0))}, "
      f"score {values.get('score')}, gold {values.get('accumulateGold')}")
if done:
    print("the game was played through: " + done[0].split("autoplay: ")[-1])
print(f"levels cleared: {int(values.get('level', 1)) - 1 + bool(done)}; shots {shots}, result screens "
      f"tapped {screens}, waits over 10 s for a clear line {blocked}, taps that missed {missed}")
EOF
