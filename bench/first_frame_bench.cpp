// How long the game takes to show its first playable frame (stage and HUD), and how much memory
// it takes at most, against a bare SDL2 + OpenGL window (bare_window) that shows one cleared
// frame. Both are started several times, turn about; the medians are compared with the aims:
// the game within 1.5 times the bare window's time, and within 50 MiB of its peak memory.
// Run it where a display is (xvfb-run -a -s "-screen 0 540x960x24" ./first_frame_bench); other
// builds of the game named after it (first_frame_bench OLD/veltrap) are measured in the same turns.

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

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "first_frame_bench: no DISPLAY; run it under xvfb-run or on a desktop\n");
    return 1;
  }
  char folder[] = "/tmp/veltrap-first-frame-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("first_frame_bench: mkdtemp");
    return 1;
  }
  // Other builds of the game named on the command line are run in the same turns, so that they
  // are measured side by side on the same machine at the same time.
  std::vector<std::string> programs = {VELTRAP_GAME};
  for (int i = 1; i < argc; ++i) programs.emplace_back(argv[i]);
  const std::vector<std::string> bare = {VELTRAP_BARE_WINDOW};
  std::vector<std::vector<std::string>> games;
  for (std::size_t g = 0; g < programs.size(); ++g)
    games.push_back({programs[g], "--report-first-frame", "--data-dir",
                     std::string(folder) + "/data" + std::to_string(g)});

  // One unmeasured run of each: the game's record is made and the files are in the cache.
  Run warm;
  bool ok = runOnce(bare, warm);
  for (const auto& game : games) ok = ok && runOnce(game, warm);
  std::vector<double> bareMs, bareMiB;
  std::vector<std::vector<double>> gameMs(games.size()), gameMiB(games.size());
  for (int i = 0; ok && i < kRuns; ++i) {
    Run b;
    ok = runOnce(bare, b);
    if (!ok) break;
    bareMs.push_back(b.shownMs);
    bareMiB.push_back(b.peakMiB);
    std::printf("run %d: bare window %.1f ms %.1f MiB", i + 1, b.shownMs, b.peakMiB);
    for (std::size_t g = 0; ok && g < games.size(); ++g) {
      Run r;
      ok = runOnce(games[g], r);
      gameMs[g].push_back(r.shownMs);
      gameMiB[g].push_back(r.peakMiB);
      std::printf(", game %zu %.1f ms %.1f MiB", g + 1, r.shownMs, r.peakMiB);
    }
    std::printf("\n");
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::fprintf(stderr, "first_frame_bench: a run showed no frame or failed (%s, %s)\n",
                 VELTRAP_BARE_WINDOW, VELTRAP_GAME);
    return 1;
  }

  const double bt = median(bareMs), bm = median(bareMiB);
  std::printf("bare window, median of %d: first frame shown %.1f ms, peak memory %.1f MiB\n", kRuns,
              bt, bm);
  for (std::size_t g = 0; g < games.size(); ++g) {
    const double gt = median(gameMs[g]), gm = median(gameMiB[g]);
    std::printf("game %zu (%s), median of %d:\n", g + 1, programs[g].c_str(), kRuns);
    std::printf("  first frame shown %.1f ms: game / bare window = %.2fx (aim: at most %.1fx) %s\n",
                gt, gt / bt, kTimeAim, gt <= kTimeAim * bt ? "met" : "NOT met");
    std::printf(
        "  peak memory %.1f MiB: game - bare window = %.1f MiB (aim: at most %.0f MiB) %s\n", gm,
        gm - bm, kMemoryAimMiB, gm - bm <= kMemoryAimMiB ? "met" : "NOT met");
  }
  return 0;
}
