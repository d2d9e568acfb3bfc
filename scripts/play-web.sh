#!/usr/bin/env bash
# Installs what is missing, builds the web build (WebAssembly + WebGL 2) and serves it on
# 127.0.0.1, printing the address to open in a browser. Ctrl-C stops the server.
#   --port N  the port to serve on (default 8080; 0: any free one)
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:-}"; shift 2 || shift ;;
    --port=*) port="${1#--port=}"; shift ;;
    -h | --help) sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "play-web: unknown option '$1' (only --port N)" >&2; exit 2 ;;
  esac
done
case "$port" in
  '' | *[!0-9]*) echo "play-web: --port takes a number from 0 to 65535, not '$port'" >&2; exit 2 ;;
esac
bash scripts/install-web-deps.sh
cmake --preset web
cmake --build --preset web -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target veltrap veltrap_web_page
exec python3 scripts/serve-web.py build/web/app --port "$port"
