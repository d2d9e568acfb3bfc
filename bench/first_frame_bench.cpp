// Milliseconds from starting render_demo to its first frame being shown, over a few runs.
// Run it where a display is (xvfb-run -a -s "-screen 0 540x960x24" ./first_frame_bench).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// One run: the time until the demo says "shown", or a negative number when it did not.
double runOnce() {
  int out[2];
  if (pipe(out) != 0) return -1.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char program[] = VELTRAP_RENDER_DEMO;
  char flag[] = "--first-frame";
  char* argv[] = {program, flag, nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1.0;
  }
  std::string said;
  char buffer[64];
  ssize_t got = 0;
  while (said.find("shown") == std::string::npos && (got = read(out[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, static_cast<std::size_t>(got));
  const auto shown = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (said.find("shown") == std::string::npos) return -1.0;
  return std::chrono::duration<double, std::milli>(shown - start).count();
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY"))
    std::fprintf(stderr, "first_frame_bench: no DISPLAY; the demo runs without a window\n");
  constexpr int kRuns = 7;
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const double ms = runOnce();
    if (ms < 0.0) {
      std::fprintf(stderr, "first_frame_bench: %s showed no frame\n", VELTRAP_RENDER_DEMO);
      return 1;
    }
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i + 1, ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("first frame shown: median %.1f ms, best %.1f ms\n", times[kRuns / 2], times.front());
  return 0;
}
