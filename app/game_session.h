#pragma once
/// One run of the game: the engine services, the game's scene and the debugging harness, shared
/// by the window build and the headless runner.

#include <memory>
#include <string>

#include "app/options.h"
#include "engine/platform/app.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/StageWatcher.h"

namespace app {

class GameSession {
 public:
  /// Opens the data folder and the store, the window (or its headless stand-in), loads the main
  /// scene; false with `error` when the run cannot start (a data folder that cannot be made or
  /// written, a missing script, a missing scene).
  bool Start(const Options& options, std::string& error);
  /// One frame: a fixed length headless, the real time in a window. False once quitting.
  bool Frame();
  /// Writes the closing trace line and closes everything.
  void Stop();

  engine::Scene& scene() { return *_scene; }
  engine::App& app() { return *_app; }

 private:
  void ToggleFreeLook();

  Options _options;
  std::unique_ptr<engine::App> _app;
  std::unique_ptr<engine::Resources> _resources;
  std::unique_ptr<engine::Scene> _scene;
  std::unique_ptr<engine::KeyValueStore> _store;
  game::HeadlessTrace _trace;
  game::StageWatcher _stageWatcher;
  std::unique_ptr<game::ScriptPlayer> _script;
};

}  // namespace app
