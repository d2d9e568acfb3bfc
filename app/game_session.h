#pragma once
/// One run of the game: the engine services, the game's scene and the debugging harness, shared
/// by the window build and the headless runner.

#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "engine/android/android.h"
#include "engine/device/device.h"
#include "engine/platform/app.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/StageWatcher.h"

namespace app {

/// Registers with `resources` every kind of resource and of template component the game's files
/// use.
void registerKinds(engine::Resources& resources);

/// What a platform adds to a run, given before GameSession::Start.
struct SessionHooks {
  /// Called after each commit that reached the record (a browser page copies it to IndexedDB).
  std::function<void()> onCommit;
  /// Where the log and the analytics file go; "" for the data folder. A browser page keeps them
  /// out of the record's folder, whose every file it copies after each commit.
  std::string sideFolder;
  /// With Options::traceToPage, takes each trace line.
  std::function<void(const std::string& line)> traceLine;
};

class GameSession {
 public:
  /// Opens the data folder and the store, the window (or its headless stand-in), loads the main
  /// scene; false with `error` when the run cannot start (a data folder that cannot be made or
  /// written, a missing script, a missing scene).
  bool Start(const Options& options, std::string& error, SessionHooks hooks = {});
  /// One frame: a fixed length headless, the real time in a window. False once quitting.
  bool Frame();
  /// Why the game cannot start, once that is known: the configuration or a template it needs
  /// cannot be read or cannot be played (the line the error screen shows); "" otherwise.
  static std::string StartFailure();
  /// Saves what the record holds unsaved (waiting a little for another program writing it),
  /// writes the closing trace line and closes everything. False when some changes could not be
  /// saved; the log names them.
  bool Stop();
  /// Whether the stage can be played: the main HUD is open, a step's obstacles work and a target
  /// stands under the target root.
  static bool StageIsPlayable();
  /// Whether a frame showing a playable stage has been drawn.
  bool ShowedPlayableStage() const { return _drawsPlayableStage; }

  engine::Scene& scene() { return *_scene; }
  engine::App& app() { return *_app; }

 private:
  void ToggleFreeLook();
  /// One frame of the window: the real time since the last, or the fixed length when asked for.
  bool WindowFrame();
  /// With --report-first-frame: says "shown" once a playable stage has been presented.
  bool ReportFirstFrame();

  Options _options;
  std::unique_ptr<engine::App> _app;
  std::unique_ptr<engine::Resources> _resources;
  std::unique_ptr<engine::Scene> _scene;
  std::unique_ptr<engine::SqliteStore> _store;
  std::unique_ptr<engine::Device> _device;
  std::unique_ptr<engine::android::Bridge> _android;
  game::HeadlessTrace _trace;
  game::StageWatcher _stageWatcher;
  std::unique_ptr<game::ScriptPlayer> _script;
  /// The frame being drawn shows a playable stage (seen in the render phase).
  bool _drawsPlayableStage = false;
};

}  // namespace app
