// Templates and scenes: every input is read as a template file and as a scene file, with every
// component kind the game registers, and what is read is put into a scene with physics, as the
// game does with its own files. Nested templates come from the shipped assets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "engine/physics/physics.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "game/boot/GameManager.h"
#include "game/core/GameContext.h"

namespace {

engine::Resources& resources() {
  static const std::unique_ptr<engine::Resources> shipped = [] {
    auto made = std::make_unique<engine::Resources>(VELTRAP_ASSETS);
    app::registerKinds(*made);
    return made;
  }();
  return *shipped;
}

// One scene for every input: a physics world costs milliseconds to make, ten times the rest.
engine::Scene& scene() {
  static const std::unique_ptr<engine::Scene> made = [] {
    auto scene = std::make_unique<engine::Scene>();
    engine::PhysicsWorld::attach(*scene);
    return scene;
  }();
  return *made;
}

void empty(engine::Scene& scene) {
  while (scene.rootCount() > 0) scene.destroyImmediate(*scene.root(0));
  // A frame with nothing in it lets the scene forget what was destroyed.
  scene.tick(0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  game::GameContext::scene = &scene();
  game::GameContext::resources = &resources();
  std::string error;
  if (auto read = engine::readTemplate(resources(), text, "Prefabs/Fuzzed", error))
    scene().instantiate(read->root());
  empty(scene());
  engine::loadSceneText(scene(), resources(), text, "Scenes/Fuzzed.scene.json");
  empty(scene());
  // A template may carry the game's own components, whose start brings managers to life.
  game::ResetSharedState();
  return 0;
}
