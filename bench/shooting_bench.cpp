#include <benchmark/benchmark.h>

#include <any>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Gun.h"
#include "game/shooting/Shooting.h"
#include "game/stage/StrategyManager.h"

namespace {

using game::NoticeConfig;
using game::NoticeDispatcher;
using game::PlayerInfoManager;
using game::StrategyManager;
using Doc = game::GameDataManager::Document;

constexpr float kFrame = 1.0f / 60.0f;
/// The first level of the shipped configuration with a second step.
constexpr int kLevel = 3;

void RegisterKinds() {
  static const bool once = [] {
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::registerFractureComponents();
    game::RegisterShootingComponents();
    return true;
  }();
  (void)once;
}

/// Does on a chunk detach what the GameManager does first: sends the bullets to resolve and has
/// the stage flow prepare the next step.
class Host : public engine::Behaviour {
 protected:
  bool receiveMessage(std::string_view method, const std::any&) override {
    if (method != "ChunkDetach") return false;
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_DESTROY_BULLET);
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PREPARE_NEXT_LEVEL_AND_STEP);
    return true;
  }
};

/// The live game without its screens: the shipped configuration and templates, the stage flow
/// at step 1 of a level of two steps with target 1 up, and gun 1.
class Stage {
 public:
  explicit Stage(engine::Resources& resources) : _resources(resources) {
    game::GameContext::scene = &scene;
    game::GameContext::resources = &resources;
    game::GameContext::store = &store;
    scene.addSystem(engine::Phase::Input, [&resources](float) { resources.pump(); });
    engine::PhysicsWorld::attach(scene);
    game::GameContext::sequenceHost = &scene.createObject("GameManager").addComponent<Host>();
    engine::Object& gun = scene.createObject("Gun");
    gun.setTag("Gun");
    gun.addComponent<engine::AudioSource>();
    scene.createObject("gunObj", &gun);
    scene.createObject("Camera", &gun).setLocalPosition(glm::vec3(3, 2, 0));
    scene.createObject("Target");

    auto& data = game::GameDataManager::GetInstance();
    Read(data, Doc::Gun, "Config/gun");
    Read(data, Doc::Target, "Config/target");
    Read(data, Doc::Obstacle, "Config/obstacle");
    Read(data, Doc::Level, "Config/level");
    Read(data, Doc::GoldLevel, "Config/goldlevel");
    store.setInt("level", kLevel);
    store.setInt("step", 1);
    store.setInt("gunType", 1);
    store.setInt("targetType", 1);
    PlayerInfoManager::GetInstance().ReadDataFromCache();
    StrategyManager::GetInstance().OnInit();
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE);
    Run(0.5f);
  }
  ~Stage() {
    _scene.reset();
    game::ResetSharedState();
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  /// The gun on the stage's gun model, added as the gun replacement adds it when it has not.
  game::Gun* Gun() {
    engine::Object* holder = scene.find("gunObj");
    engine::Object* model = holder && holder->childCount() ? holder->child(0) : nullptr;
    if (!model) return nullptr;
    if (auto* gun = model->getComponent<game::Gun>()) return gun;
    auto& gun = model->addComponent<game::Gun>();
    gun.OnInit();
    gun.SetGunType(1);
    return &gun;
  }
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += kFrame) scene.tick(kFrame);
  }
  /// Stops the step's obstacles and puts them beside the shot line, so that the shot reaches
  /// the target whatever the pattern.
  static void ClearTheLine(game::StrategyBase* working) {
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PAUSE_OBSTACLE);
    const auto* obstacles = working ? working->getAllObstacles() : nullptr;
    if (!obstacles) return;
    for (const auto& obstacle : *obstacles)
      if (obstacle) obstacle->translate(glm::vec3(0, 0, 6));
  }

 private:
  void Read(game::GameDataManager& data, Doc document, const std::string& path) {
    std::string text;
    if (_resources.readFile(path + ".json", text)) data.ReadDocument(document, path, text);
  }

  engine::Resources& _resources;
  std::unique_ptr<engine::Scene> _scene = std::make_unique<engine::Scene>();

 public:
  engine::Scene& scene = *_scene;
  engine::MemoryStore store;
};

// From the tap that fires at the target to the frame in which the stage flow has built the next
// step's obstacles: the shot, the bullet, the blast, the target's break and the step's build.
void BM_ShotFromTapToTheNextStepsBuild(benchmark::State& state) {
  RegisterKinds();
  engine::log::setEnabled(false);
  engine::Resources resources(VELTRAP_ASSETS);
  engine::registerTemplates(resources);
  engine::registerAudio(resources);
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>(resources);
    const bool armed = stage->Gun() != nullptr;
    stage->Run(0.1f);
    game::StrategyBase* first = StrategyManager::GetInstance().GetCurWorkingStrategy();
    stage->ClearTheLine(first);
    state.ResumeTiming();

    if (armed) NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, 0);
    int frames = 0;
    while (frames < 240 && StrategyManager::GetInstance().GetCurWorkingStrategy() == first) {
      stage->scene.tick(kFrame);
      ++frames;
    }

    state.PauseTiming();
    stage.reset();
    if (!armed || frames == 240) {
      state.SkipWithError("the shot did not lead to the next step");
      break;
    }
    state.ResumeTiming();
  }
  engine::log::setEnabled(true);
}
BENCHMARK(BM_ShotFromTapToTheNextStepsBuild)->Unit(benchmark::kMillisecond);

// One physics step while the chunks of three shattered targets fly; the targets are put up and
// broken again before their chunks are removed.
void BM_PhysicsStepWhileTargetChunksFly(benchmark::State& state) {
  RegisterKinds();
  engine::Resources resources(VELTRAP_ASSETS);
  engine::registerTemplates(resources);
  const auto target = resources.load<engine::Template>("Prefabs/Target/target_1");
  if (!target) {
    state.SkipWithError("Prefabs/Target/target_1 is missing");
    return;
  }
  engine::Scene scene;
  engine::PhysicsWorld::attach(scene);
  std::vector<engine::Object*> up;
  auto breakTargets = [&] {
    for (engine::Object* t : up) scene.destroy(*t);
    up.clear();
    for (int i = 0; i < 3; ++i) {
      engine::Object& made = scene.instantiate(target->root());
      made.setPosition(glm::vec3(0, 3, -2.0f * static_cast<float>(i)));
      made.getComponent<engine::Fracturable>()->explode(made.position() + glm::vec3(0.2f, 0, 0),
                                                        100.0f, 20.0f);
      up.push_back(&made);
    }
  };
  int step = 0;
  for (auto _ : state) {
    if (step++ % 100 == 0) {
      state.PauseTiming();
      breakTargets();
      state.ResumeTiming();
    }
    scene.tick(scene.clock().fixedDeltaTime);
  }
}
BENCHMARK(BM_PhysicsStepWhileTargetChunksFly);

}  // namespace
