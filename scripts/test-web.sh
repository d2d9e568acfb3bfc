#!/usr/bin/env bash
# The web stage of the test suite: installs what the browser build needs, builds its libraries
# (once; they are kept in ~/.cache/veltrap/web-libs), builds the game for the browser and the
# headless test programs, and runs them under node (ctest --preset web). The browser tests of the
# page, in headless Chromium, are registered in the same build with the ctest label "web" and run
# in the same ctest call.
#   JOBS=N  compile jobs (default: one a core)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
JOBS=${JOBS:-$(nproc)} bash scripts/install-web-deps.sh
libs=$(date +%s)
cmake --preset web
cmake --build --preset web -j "${JOBS:-$(nproc)}"
built=$(date +%s)
ctest --preset web -j "${JOBS:-$(nproc)}"
echo "test-web: libraries $((libs - start)) s, build $((built - libs)) s, tests $(($(date +%s) - built)) s"
