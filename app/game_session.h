#pragma once
/// One run of the game: the engine services, the game's scene and the debugging harness, shared
/// by the window build and the headless runner.

#include <memory>
#include <string>

#include "app/options.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"

namespace app {

class GameSession {
 public:
  /// Opens the data folder and the store, loads the main scene; false with `error` when the run
  /// cannot start (a data folder that cannot be made or written, a missing script).
  bool Start(const Options& options, std::string& error);
  /// One frame of `seconds`.
  void Frame(float seconds);
  /// Writes the closing trace line and closes everything.
  void Stop();

  engine::Scene& scene() { return *_scene; }

 private:
  std::unique_ptr<engine::Resources> _resources;
  std::unique_ptr<engine::Scene> _scene;
  std::unique_ptr<engine::KeyValueStore> _store;
  game::HeadlessTrace _trace;
  std::unique_ptr<game::ScriptPlayer> _script;
};

}  // namespace app
