#!/bin/sh
# Runs a program with an X display: the one already there, else a fresh Xvfb through xvfb-run,
# else none (programs that need a display then skip their tests or fall back to no window).
if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
if xvfb-run -a -s "-screen 0 540x960x24" true >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 540x960x24" "$@"
fi
echo "with_display: Xvfb does not start here; running without a display" >&2
exec "$@"
