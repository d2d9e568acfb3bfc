#!/usr/bin/env bash
# Every benchmark of bench/ in one go, from a release build:
#   bash bench/run.sh [build folder] [other builds of the game to time beside this one...]
# Prints the machine's load before and after, since every figure moves with it. The benchmarks
# that need a display run under one Xvfb with llvmpipe (software OpenGL), as the figures in
# bench/RESULTS.md were taken; on a desktop, set VELTRAP_BENCH_DISPLAY=own to use its display.
set -euo pipefail

build=${1:-build/release}
shift || true
bench=$build/bench
for program in first_frame_bench game_frame_bench gl_frame_bench startup_bench shooting_bench \
  physics_bench render_data_bench; do
  if [[ ! -x $bench/$program ]]; then
    echo "bench/run.sh: no $bench/$program (cmake --preset release && cmake --build --preset release)" >&2
    exit 2
  fi
done

with_display=()
if [[ ${VELTRAP_BENCH_DISPLAY:-} != own ]]; then
  with_display=(xvfb-run -a -s "-screen 0 1080x1920x24" env LIBGL_ALWAYS_SOFTWARE=1)
fi

echo "== load: $(uptime)"
echo "== first frame against the bare window and the floor, warm and with an empty shader cache"
"${with_display[@]}" "$bench/first_frame_bench" "$@"
echo "== the busiest step, logic and a rendered frame, three times in one process"
"${with_display[@]}" "$bench/game_frame_bench" --benchmark_repetitions=3
echo "== one frame of the renderer's demo stage"
"${with_display[@]}" "$bench/gl_frame_bench"
for program in startup_bench shooting_bench physics_bench render_data_bench; do
  echo "== $program"
  "$bench/$program"
done
echo "== the whole game autoplayed headless"
bash "$(dirname "$0")/autoplay_speed.sh" "$build/app/veltrap" 600
echo "== load: $(uptime)"
