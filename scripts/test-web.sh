#!/usr/bin/env bash
# The web stage of the test suite: installs what the browser build needs, builds its libraries
# (once; they are kept in ~/.cache/veltrap/web-libs), builds the game for the browser and the
# headless test programs, and runs them under node (ctest --preset web); then, in a step of their
# own, the browser tests of the page in headless Chromium (ctest label "web").
#   JOBS=N  compile jobs (default: one a core)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
JOBS=${JOBS:-$(nproc)} bash scripts/install-web-deps.sh
libs=$(date +%s)
cmake --preset web
cmake --build --preset web -j "${JOBS:-$(nproc)}"
built=$(date +%s)
ctest --preset web -j "${JOBS:-$(nproc)}" -LE '^web$'
tested=$(date +%s)

# The browser tests: the page in Debian's chromium driven by puppeteer-core (tests/web/), one at a
# time, compared with the native program the test suite built before this stage (build/asan; built
# here when this stage runs alone).
bash scripts/install-browser-deps.sh
export VELTRAP_NATIVE=${VELTRAP_NATIVE:-$PWD/build/asan/app/veltrap}
if [ ! -x "$VELTRAP_NATIVE" ]; then
  bash scripts/install-deps.sh
  cmake --preset asan
  cmake --build --preset asan -j "${JOBS:-$(nproc)}" --target veltrap
fi
ctest --preset web -L '^web$'
echo "test-web: libraries $((libs - start)) s, build $((built - libs)) s, tests under node" \
  "$((tested - built)) s, in the browser $(($(date +%s) - tested)) s"
