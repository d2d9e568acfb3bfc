#!/usr/bin/env bash
# Builds the game for arm64 (the phone's CPU) with Debian's cross compiler and runs its tests under
# qemu-aarch64: the unit tests, the renderer's tests (on Mesa's software rasteriser), the headless
# whole-game tests, and one autoplayed game against the desktop build's, which must play the same.
#   JOBS=N                  compile jobs (default: one a core)
#   VELTRAP_NATIVE=PROGRAM  the desktop build to compare with (default: the asan build's, else a
#                           release build of the game made here)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --arm64
cmake --preset cross-arm64
cmake --build --preset cross-arm64 -j "${JOBS:-$(nproc)}"
ctest --preset cross-arm64

native=${VELTRAP_NATIVE:-}
if [ -z "$native" ] && [ -x build/asan/app/veltrap ]; then native=build/asan/app/veltrap; fi
if [ -z "$native" ]; then
  cmake --preset release
  cmake --build --preset release -j "${JOBS:-$(nproc)}" --target veltrap
  native=build/release/app/veltrap
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  python3 tests/e2e/same_game_test.py "$native" build/cross-arm64/tests/veltrap_emulated.sh
