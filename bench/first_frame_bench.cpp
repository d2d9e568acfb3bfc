// How long the game takes to show its first playable frame (stage and HUD), and how much memory
// it takes at most, against a bare SDL2 + OpenGL window (bare_window) that shows one cleared
// frame. Both are started several times, turn about; the medians are compared with the aims:
// the game within 1.5 times the bare window's time, and within 50 MiB of its peak memory.
// Run it where a display is (xvfb-run -a -s "-screen 0 540x960x24" ./first_frame_bench).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 7;
constexpr double kTimeAim = 1.5;
constexpr double kMemoryAimMiB = 50.0;
constexpr int kGiveUpMs = 30000;

struct Run {
  /// Milliseconds from the start to "shown" on its standard output.
  double shownMs = 0.0;
  /// Peak resident memory of the whole run, MiB.
  double peakMiB = 0.0;
};

// One run of `argv`: false when it could not start, said nothing, or failed.
bool runOnce(std::vector<std::string> args, Run& run) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The game's log lines would bury the numbers.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  std::string said;
  char buffer[256];
  ssize_t got = 0;
  pollfd waiting{out[0], POLLIN, 0};
  // A program that never shows its frame is stopped rather than waited for.
  while (said.find("shown") == std::string::npos && poll(&waiting, 1, kGiveUpMs) > 0 &&
         (got = read(out[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, static_cast<std::size_t>(got));
  const auto shown = std::chrono::steady_clock::now();
  if (said.find("shown") == std::string::npos) kill(child, SIGKILL);
  // Drain the rest, so a chatty child never blocks on a full pipe.
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (said.find("shown") == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  run.shownMs = std::chrono::duration<double, std::milli>(shown - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "first_frame_bench: no DISPLAY; run it under xvfb-run or on a desktop\n");
    return 1;
  }
  char folder[] = "/tmp/veltrap-first-frame-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("first_frame_bench: mkdtemp");
    return 1;
  }
  const std::vector<std::string> bare = {VELTRAP_BARE_WINDOW};
  const std::vector<std::string> game = {VELTRAP_GAME, "--report-first-frame", "--data-dir",
                                         std::string(folder) + "/data"};

  // One unmeasured run of each: the game's record is made and the files are in the cache.
  Run warm;
  bool ok = runOnce(bare, warm) && runOnce(game, warm);
  std::vector<double> bareMs, bareMiB, gameMs, gameMiB;
  for (int i = 0; ok && i < kRuns; ++i) {
    Run b, g;
    ok = runOnce(bare, b) && runOnce(game, g);
    if (!ok) break;
    bareMs.push_back(b.shownMs);
    bareMiB.push_back(b.peakMiB);
    gameMs.push_back(g.shownMs);
    gameMiB.push_back(g.peakMiB);
    std::printf("run %d: bare window %.1f ms %.1f MiB, game %.1f ms %.1f MiB\n", i + 1, b.shownMs,
                b.peakMiB, g.shownMs, g.peakMiB);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::fprintf(stderr, "first_frame_bench: a run showed no frame or failed (%s, %s)\n",
                 VELTRAP_BARE_WINDOW, VELTRAP_GAME);
    return 1;
  }

  const double bt = median(bareMs), gt = median(gameMs);
  const double bm = median(bareMiB), gm = median(gameMiB);
  std::printf("first frame shown, median of %d: bare window %.1f ms, game %.1f ms\n", kRuns, bt,
              gt);
  std::printf("  game / bare window = %.2fx (aim: at most %.1fx) %s\n", gt / bt, kTimeAim,
              gt <= kTimeAim * bt ? "met" : "NOT met");
  std::printf("peak memory, median: bare window %.1f MiB, game %.1f MiB\n", bm, gm);
  std::printf("  game - bare window = %.1f MiB (aim: at most %.0f MiB) %s\n", gm - bm,
              kMemoryAimMiB, gm - bm <= kMemoryAimMiB ? "met" : "NOT met");
  return 0;
}
