#!/usr/bin/env bash
# From a clean clone: installs what is missing, builds the game, plays every step of levels 1-50
# and draws the curve (docs/difficulty_curve.png; the tables go to build/difficulty/).
# Arguments go to difficulty.py (--levels, --grid-ms, --bonus, ...).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target veltrap -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"
# Debian's own python3, the one its python3-matplotlib is for.
exec /usr/bin/python3 tools/difficulty/difficulty.py "$@"
