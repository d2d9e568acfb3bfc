// How long the game takes to show its first playable frame (stage and HUD), and how much memory
// it takes at most, against two yardsticks started in the same turns:
//   - bare_window: an SDL2 + OpenGL window that clears and presents one frame;
//   - floor_window: the same window building the game's six GL programs and drawing with each
//     once, the least any start of this game on this stack can cost.
// Each program runs several times, turn about, after one unmeasured run each. A run is timed to
// "shown" on its standard output and to its exit (the whole process), with its peak resident
// memory (wait4's ru_maxrss) and its CPU time. The driver's shader cache (MESA_SHADER_CACHE_DIR)
// is a folder of the benchmark's own, warmed by the unmeasured runs; the "cold" programs get an
// empty one each run, as the first start after an install does.
// The game exits at "shown", before the frame after, where it opens its sound device (and on a
// Linux desktop loads SDL_mixer): neither is in its figures.
// Aims: the game's first frame within 1.25 times the floor's, its peak memory within 15 MiB of
// the floor's, a cold start within 1.5 times a warm one.
// Run it where a display is (xvfb-run -a -s "-screen 0 1080x1920x24" ./first_frame_bench);
// `--runs N` sets the runs of each (9); other builds of the game named after it
// (first_frame_bench OLD/veltrap) run in the same turns, warm.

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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultRuns = 9;
constexpr double kFloorAim = 1.25;
constexpr double kMemoryAimMiB = 15.0;
constexpr double kColdAim = 1.5;
constexpr int kGiveUpMs = 30000;

struct Run {
  /// Milliseconds from the start to "shown" on its standard output.
  double shownMs = 0.0;
  /// Milliseconds from the start to the end of the process.
  double exitMs = 0.0;
  /// CPU time of the whole run, every thread, milliseconds.
  double cpuMs = 0.0;
  /// Peak resident memory of the whole run, MiB.
  double peakMiB = 0.0;
};

struct Program {
  Program(std::string name, std::vector<std::string> argv, bool emptyCache = false)
      : label(std::move(name)), args(std::move(argv)), cold(emptyCache) {}
  std::string label;
  std::vector<std::string> args;
  /// A fresh, empty shader cache for every run.
  bool cold = false;
  std::vector<Run> runs;
};

std::vector<std::string> environmentWith(const std::string& cacheDir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MESA_SHADER_CACHE_DIR=", 22) != 0) env.emplace_back(*e);
  env.push_back("MESA_SHADER_CACHE_DIR=" + cacheDir);
  return env;
}

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One run of `args`: false when it could not start, said nothing, or failed.
bool runOnce(std::vector<std::string> args, std::vector<std::string> env, Run& run) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The game's log lines would bury the numbers.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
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
  const auto ended = std::chrono::steady_clock::now();
  if (said.find("shown") == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  run.shownMs = ms(shown - start);
  run.exitMs = ms(ended - start);
  auto toMs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  run.cpuMs = toMs(usage.ru_utime) + toMs(usage.ru_stime);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  return true;
}

template <class Field>
double median(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& r : runs) values.push_back(r.*field);
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

const char* verdict(bool met) {
  return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "first_frame_bench: no DISPLAY; run it under xvfb-run or on a desktop\n");
    return 1;
  }
  int runs = kDefaultRuns;
  std::vector<std::string> others;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      others.emplace_back(argv[i]);
  }
  char folder[] = "/tmp/veltrap-first-frame-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("first_frame_bench: mkdtemp");
    return 1;
  }
  const std::string root = folder;
  auto game = [&](const std::string& path, const std::string& data) {
    return std::vector<std::string>{path, "--report-first-frame", "--data-dir", root + "/" + data};
  };
  std::vector<Program> programs = {
      {"bare window", {VELTRAP_BARE_WINDOW}},
      {"floor", {VELTRAP_FLOOR_WINDOW}},
      {"game", game(VELTRAP_GAME, "data")},
      {"floor, cold cache", {VELTRAP_FLOOR_WINDOW}, true},
      {"game, cold cache", game(VELTRAP_GAME, "data-cold"), true},
  };
  for (std::size_t g = 0; g < others.size(); ++g)
    programs.push_back({others[g], game(others[g], "data-other" + std::to_string(g))});

  const std::string warmCache = root + "/shader-cache";
  int coldCaches = 0;
  auto runProgram = [&](const Program& p, Run& run) {
    const std::string cache =
        p.cold ? root + "/cold-cache-" + std::to_string(++coldCaches) : warmCache;
    return runOnce(p.args, environmentWith(cache), run);
  };
  // One unmeasured run of each: the records are made, the files are in the system's cache and the
  // warm shader cache is filled.
  bool ok = true;
  for (const Program& p : programs) {
    Run ignored;
    ok = ok && runProgram(p, ignored);
  }
  for (int i = 0; ok && i < runs; ++i) {
    std::printf("turn %d:", i + 1);
    for (Program& p : programs) {
      Run r;
      ok = ok && runProgram(p, r);
      if (!ok) break;
      p.runs.push_back(r);
      std::printf(" %s %.0f/%.0f ms %.1f MiB;", p.label.c_str(), r.shownMs, r.exitMs, r.peakMiB);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::fprintf(stderr, "first_frame_bench: a run showed no frame or failed\n");
    return 1;
  }

  std::printf("\nmedians of %d runs each, taken in turns:\n", runs);
  std::printf("  %-28s %10s %10s %10s %10s\n", "", "shown ms", "exit ms", "CPU ms", "peak MiB");
  for (const Program& p : programs)
    std::printf("  %-28s %10.1f %10.1f %10.1f %10.1f\n", p.label.c_str(),
                median(p.runs, &Run::shownMs), median(p.runs, &Run::exitMs),
                median(p.runs, &Run::cpuMs), median(p.runs, &Run::peakMiB));
  const Program& bare = programs[0];
  const Program& floor = programs[1];
  const double floorShown = median(floor.runs, &Run::shownMs);
  const double floorMiB = median(floor.runs, &Run::peakMiB);
  for (std::size_t g = 2; g < programs.size(); ++g) {
    const Program& p = programs[g];
    if (p.cold && p.label.rfind("game", 0) != 0) continue;
    const double shown = median(p.runs, &Run::shownMs);
    const double mib = median(p.runs, &Run::peakMiB);
    std::printf("%s:\n", p.label.c_str());
    std::printf(
        "  first frame shown: %.2fx the floor (aim: at most %.2fx) %s; %.2fx the bare "
        "window\n",
        shown / floorShown, kFloorAim, verdict(shown <= kFloorAim * floorShown),
        shown / median(bare.runs, &Run::shownMs));
    std::printf("  whole process: %.2fx the floor's; %.2fx the bare window's\n",
                median(p.runs, &Run::exitMs) / median(floor.runs, &Run::exitMs),
                median(p.runs, &Run::exitMs) / median(bare.runs, &Run::exitMs));
    std::printf(
        "  peak memory: %+.1f MiB over the floor (aim: at most %.0f MiB) %s; %+.1f MiB "
        "over the bare window\n",
        mib - floorMiB, kMemoryAimMiB, verdict(mib - floorMiB <= kMemoryAimMiB),
        mib - median(bare.runs, &Run::peakMiB));
  }
  const double warm = median(programs[2].runs, &Run::shownMs);
  const double cold = median(programs[4].runs, &Run::shownMs);
  std::printf(
      "a cold first start: %.2fx a warm one to the first frame (aim: at most %.1fx) %s; "
      "the floor's: %.2fx\n",
      cold / warm, kColdAim, verdict(cold <= kColdAim * warm),
      median(programs[3].runs, &Run::shownMs) / floorShown);
  return 0;
}
