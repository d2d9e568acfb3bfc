// Start-up of the real game on the shipped assets, up to the notice that every configuration
// file is in and the content has been checked: the part of start-up a player waits through
// before the first level is built.
#include <benchmark/benchmark.h>

#include <any>

#include "app/game_session.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace {

struct Done {
  bool seen = false;
  void On(int, const std::any&) { seen = true; }
};

void StartupToConfigurationComplete(benchmark::State& state) {
  for (auto _ : state) {
    engine::Resources resources(VELTRAP_ASSETS);
    // Every kind the game registers: the check of the content at the end loads its screens.
    app::registerKinds(resources);
    engine::Scene scene;
    engine::MemoryStore store;
    game::GameContext::scene = &scene;
    game::GameContext::resources = &resources;
    game::GameContext::store = &store;
    scene.addSystem(engine::Phase::Input, [&](float) { resources.pump(); });
    Done done;
    game::NoticeDispatcher::GetInstance().Register(
        game::NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE,
        game::NoticeDataListener(&done, &Done::On));
    engine::loadScene(scene, resources, "Scenes/Main");
    int frames = 0;
    while (!done.seen && frames < 100) {
      scene.tick(1.0f / 60.0f);
      ++frames;
    }
    if (!done.seen) state.SkipWithError("the configuration never completed");
    state.counters["frames"] = frames;
    state.PauseTiming();
    game::ResetSharedState();
    state.ResumeTiming();
  }
}
BENCHMARK(StartupToConfigurationComplete)->Unit(benchmark::kMillisecond);

}  // namespace
