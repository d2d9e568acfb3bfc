#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target veltrap
exec ./build/release/app/veltrap "$@"
