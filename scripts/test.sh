#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan
# What the kill test covered (ctest shows a passing test's output only in its log).
grep -h "^kill test:" build/asan/Testing/Temporary/LastTest.log || true
