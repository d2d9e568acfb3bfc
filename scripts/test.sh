#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs the whole test suite,
# fuzzes the readers of outside input for a short while, then builds for arm64 and runs the
# headless tests there under qemu (scripts/test-arm64.sh), and builds for the browser and runs its
# tests under node and in headless Chromium (scripts/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan
# What the kill test covered (ctest shows a passing test's output only in its log).
grep -h "^kill test:" build/asan/Testing/Temporary/LastTest.log || true
# Every reader of outside input under libFuzzer: a second build with clang (only what the fuzz
# targets need), then a short run of each target on its corpus; any finding fails.
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz -j "$(nproc)"
bash scripts/test-arm64.sh
bash scripts/test-web.sh
