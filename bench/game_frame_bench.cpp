// The game's busiest step, in the game's own session (the window build): level 42 step 2, shot
// clear by the autoplayer, its target breaking while the next step's five obstacles are built
// beside the ending step's four.
//   - BM_BusiestStepLogicAndPhysics: every frame of the 0.8 s after the shot, one scene tick each
//     (stage flow, screens, sequences, tweens, physics with the flying chunks); aim 0.5 ms.
//   - BM_BusiestStepRenderedFrame: the frame 0.8 s after the shot, stage and HUD, drawn and
//     finished by the GL renderer; reported against the 16.7 ms of a 60 Hz frame.
// The rendered frame is drawn at both quality levels; the label says which the game itself chose.
// Run it where a display is (xvfb-run -a -s "-screen 0 540x960x24" ./game_frame_bench); without
// one the rendered frame is skipped.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <time.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "engine/log/log.h"
#include "engine/render/render_list.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/stage/StrategyManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
/// A late step of four obstacles followed by one of five: the most obstacles that stand together
/// when a step ends in the levels the game plays.
constexpr int kLevel = 42;
constexpr int kStep = 2;
/// Frames from the shot to the frame drawn: the chunks fly and both steps' obstacles stand.
constexpr int kBusyFrames = 48;
/// Game seconds the autoplayer gets to find the line clear.
constexpr double kMaxWait = 60.0;
constexpr double kBudgetMs = 1000.0 / 60.0;

/// CPU time of the calling thread, milliseconds.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// CPU time of every thread of the process, milliseconds.
double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct ShotWatch {
  bool fired = false;
  void On(int, const std::any&) { fired = true; }
};

/// A renderer for each quality level, on the app's GL context; made on first use, gone before
/// the context.
std::unique_ptr<engine::Renderer> renderers[3];

/// The session played up to the shot; then frames are ticked on demand.
class BusyStep {
 public:
  /// The session of the runs so far.
  static BusyStep& Get() {
    if (!current) current.reset(new BusyStep);
    return *current;
  }
  /// A new session played up to the shot, for a run that plays the frames after it again.
  static BusyStep& Fresh() {
    End();
    return Get();
  }
  /// The session goes, with the renderers on its window's context, while SDL still stands.
  static void End() {
    for (auto& renderer : renderers) renderer.reset();
    current.reset();
    // The game's shared state starts afresh with the next session, as after a restart.
    game::ResetSharedState();
  }
  ~BusyStep() { Stop(); }
  /// Why the stage could not be played to the shot; "" once shot.
  const std::string& problem() const { return _problem; }
  app::GameSession& session() { return _session; }
  int framesSinceShot() const { return _framesSinceShot; }
  void Tick() {
    _session.scene().tick(kFrame);
    ++_framesSinceShot;
  }
  /// Obstacles of every strategy, working and ending.
  static std::size_t Obstacles() {
    std::size_t count = 0;
    for (const auto& strategy : game::StrategyManager::GetInstance().strategies())
      if (const auto* obstacles = strategy->getAllObstacles()) count += obstacles->size();
    return count;
  }
  void Stop() {
    if (_started) _session.Stop();
    _started = false;
    std::error_code ignored;
    if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
  }

 private:
  BusyStep() {
    char folder[] = "/tmp/veltrap-game-frame-XXXXXX";
    if (!mkdtemp(folder)) {
      _problem = "no temporary folder";
      return;
    }
    _folder = folder;
    const std::string data = _folder + "/data";
    {
      auto store = engine::SqliteStore::open(data + "/record.db");
      store->setInt("level", kLevel);
      store->setInt("step", kStep);
    }
    app::Options options;
    options.dataDir = data;
    options.assetDir = VELTRAP_ASSETS;
    options.autoplay = true;
    std::string error;
    if (!_session.Start(options, error)) {
      _problem = error;
      return;
    }
    _started = true;
    // One whole frame sizes the canvas to the window; the wait for a clear line is only ticked.
    _session.app().frame(kFrame);
    ShotWatch watch;
    const game::NoticeDataListener listener(&watch, &ShotWatch::On);
    game::NoticeDispatcher::GetInstance().Register(game::NoticeConfig::NOTICE_SHOOT, listener);
    while (!watch.fired && _session.scene().clock().time < kMaxWait) _session.scene().tick(kFrame);
    game::NoticeDispatcher::GetInstance().Unregister(game::NoticeConfig::NOTICE_SHOOT, listener);
    if (!watch.fired) _problem = "the autoplayer found no clear shot";
  }

  static inline std::unique_ptr<BusyStep> current;

  app::GameSession _session;
  std::string _folder;
  std::string _problem;
  bool _started = false;
  int _framesSinceShot = 0;
};

void BM_BusiestStepLogicAndPhysics(benchmark::State& state) {
  // A repetition plays the same frames after the shot again, in a session of its own.
  BusyStep& step = BusyStep::Get().framesSinceShot() > 0 ? BusyStep::Fresh() : BusyStep::Get();
  if (!step.problem().empty()) {
    state.SkipWithError(step.problem().c_str());
    return;
  }
  double worst = 0.0;
  double worstCpu = 0.0;
  int worstFrame = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    step.Tick();
    const double cpuMs = ThreadCpuMs() - cpuStart;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds * 1000.0);
    if (cpuMs > worstCpu) {
      worstCpu = cpuMs;
      worstFrame = step.framesSinceShot();
    }
  }
  state.counters["worst_ms"] = worst;
  // On a shared machine the wall time of one frame may hold time the thread did not run; its CPU
  // time does not.
  state.counters["worst_cpu_ms"] = worstCpu;
  // Counted from the shot, so that the worst frame can be told apart: the break, or the build.
  state.counters["worst_frame"] = worstFrame;
  state.counters["obstacles"] = static_cast<double>(BusyStep::Obstacles());
}
BENCHMARK(BM_BusiestStepLogicAndPhysics)
    ->Iterations(kBusyFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

engine::Renderer& RendererAt(engine::RenderQuality quality) {
  std::unique_ptr<engine::Renderer>& made = renderers[static_cast<int>(quality)];
  if (!made) made = engine::createGlRenderer(engine::GlRendererDesc{.quality = quality});
  return *made;
}

void BM_BusiestStepRenderedFrame(benchmark::State& state) {
  BusyStep& step = BusyStep::Get();
  if (!step.problem().empty()) {
    state.SkipWithError(step.problem().c_str());
    return;
  }
  engine::App& app = step.session().app();
  if (app.window().api() == engine::GraphicsApi::None) {
    state.SkipWithError("no display with OpenGL");
    return;
  }
  const auto quality = static_cast<engine::RenderQuality>(state.range(0));
  engine::Renderer& renderer = RendererAt(quality);
  while (step.framesSinceShot() < kBusyFrames) step.Tick();
  engine::Scene& scene = step.session().scene();
  const glm::ivec2 size = app.window().drawableSize();
  engine::RenderList counted;
  counted.collect(scene);
  // The first two frames build the driver's code (the second with multisampling, at high).
  for (int i = 0; i < 2; ++i) renderer.render(scene, size.x, size.y);
  glFinish();
  const double processStart = ProcessCpuMs();
  for (auto _ : state) {
    renderer.render(scene, size.x, size.y);
    // Waits for the drawing itself, not just for the commands to be queued.
    glFinish();
  }
  // The driver's drawing threads included: what the frame costs a machine that has no other work.
  state.counters["process_cpu_ms"] =
      (ProcessCpuMs() - processStart) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(engine::qualityName(quality)) + ", the game chose " +
                 engine::qualityName(engine::glRendererQuality(app.renderer())) + " on " +
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["meshes"] = static_cast<double>(counted.items.size());
  state.counters["obstacles"] = static_cast<double>(BusyStep::Obstacles());
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["pixels"] = size.x * size.y;
}
BENCHMARK(BM_BusiestStepRenderedFrame)
    ->ArgName("quality")
    ->Arg(static_cast<int>(engine::RenderQuality::Low))
    ->Arg(static_cast<int>(engine::RenderQuality::High))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::setEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BusyStep::End();
  return 0;
}
