/*
 * Brings up one run of the game, steps it and closes it. Start first settles what can refuse the
 * run cheaply (folders, script text, record), then builds the app, resources, scene, Android
 * bridge, script and trace, and loads the main scene once all of them are in place. Frame advances
 * the app by one frame, in which the input and render systems registered by Start run on the
 * scene; the render one sets the flag that ReportFirstFrame reads. GameContext points at objects
 * the session owns, so Stop clears it only after the scene is gone.
 */
#include "app/game_session.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/android/stand_in.h"
#ifdef __EMSCRIPTEN__
#include "engine/android/web_backend.h"
#endif
#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render_gl/backdrop.h"
#include "engine/resources/template.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_components.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/SystemConfig.h"
#include "game/core/Utils.h"
#include "game/debug/AutoPlayer.h"
#include "game/debug/ScriptVerbs.h"
#include "game/platform/Platform.h"
#include "game/platform/RemoteSwitch.h"
#include "game/platform/SDKManager.h"
#include "game/shooting/Shooting.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/toggleChange.h"

namespace app {
namespace fs = std::filesystem;

namespace {

/// Game seconds a start may take to put the stage up before the window shows what it has.
constexpr float kHoldAtMost = 2.0f;
/// Game seconds drawn before a screenshot taken with fixed frame lengths.
constexpr double kDrawnBeforeScreenshot = 0.25;

// An empty result means SDL could name no folder; Start turns it into an error that asks for
// --data-dir. The path is copied into the string before SDL's buffer is freed.
std::string defaultDataDir() {
  char* pref = SDL_GetPrefPath("qzvt", "veltrap");
  std::string dir = pref ? pref : "";
  SDL_free(pref);
  return dir;
}

// Beside the program, then where an install puts them (from the program's folder), then the
// source tree's for a program run where it was built.
std::string defaultAssetDir() {
  char* basePath = SDL_GetBasePath();
  const std::string base = basePath ? basePath : "";
  SDL_free(basePath);
  if (!base.empty()) {
    for (const fs::path& candidate :
         {fs::path(base) / "assets", fs::path(base) / VELTRAP_INSTALLED_ASSETS}) {
      std::error_code failure;
      // The error_code overload makes an absent or unreadable candidate count as "no" instead of
      // throwing, so the search goes on to the next one.
      if (fs::is_directory(candidate, failure)) return candidate.lexically_normal().string();
    }
  }
#ifdef VELTRAP_SOURCE_ASSETS
  // Neither fallback is tested here; Start checks that whatever comes back is a folder and refuses
  // the run if not.
  return VELTRAP_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

bool prepareDataDir(const std::string& dir, std::string& error) {
  std::error_code failure;
  // Checked first so that a plain file in the way gets its own message rather than the system's
  // text for a failed create_directories.
  if (fs::exists(dir, failure) && !fs::is_directory(dir, failure)) {
    error = "the data folder '" + dir + "' is a file, not a folder";
    return false;
  }
  // Makes missing parents too. A folder that already exists is no failure, so the error code is
  // tested and not the returned bool, which is false in that case.
  fs::create_directories(dir, failure);
  if (failure) {
    error = "cannot make the data folder '" + dir + "': " + failure.message();
    return false;
  }
  // A folder that cannot be written is played from: the record is read, and the player is told
  // that progress will not be kept.
  if (::access(dir.c_str(), W_OK) != 0)
    engine::log::warn("the data folder '{}' cannot be written; nothing will be saved", dir);
  return true;
}

}  // namespace

// Start calls this before loadScene, so that the kinds and components are known by the time the
// scene's files name them.
void registerKinds(engine::Resources& resources) {
  engine::registerTemplates(resources);
  engine::registerAudio(resources);
  engine::ui::registerSprites(resources);
  engine::registerRenderComponents();
  engine::registerBackdropKind();
  engine::registerPhysicsComponents();
  engine::registerFractureComponents();
  engine::ui::registerUiComponents();
  game::RegisterGameComponents();
  game::RegisterShootingComponents();
  game::RegisterPlatformComponents();
  game::RegisterShopComponents();
}

bool GameSession::Start(const Options& options, std::string& error, SessionHooks hooks) {
  // Kept because Frame, WindowFrame and the input system read the options long after Start has
  // returned.
  _options = options;
  const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  if (dataDir.empty()) {
    error = "no user data folder is available; give one with --data-dir";
    return false;
  }
  if (!prepareDataDir(dataDir, error)) return false;
  const std::string sideFolder = hooks.sideFolder.empty() ? dataDir : hooks.sideFolder;
  if (sideFolder != dataDir && !prepareDataDir(sideFolder, error)) return false;
  engine::log::setFile((fs::path(sideFolder) / "veltrap.log").string());

  const std::string assetDir = options.assetDir.empty() ? defaultAssetDir() : options.assetDir;
  if (!fs::is_directory(assetDir)) {
    error = "the asset folder '" + assetDir + "' does not exist";
    return false;
  }
  engine::log::info("assets from '{}'", assetDir);

  // Read before the record is opened and the window made, so a missing script refuses the run
  // early. The text waits here until the scene and the script verbs exist, and is loaded then.
  std::string scriptText;
  if (!options.scriptFile.empty() &&
      !game::ScriptPlayer::ReadFile(options.scriptFile, scriptText, error))
    return false;

  const std::string recordPath = (fs::path(dataDir) / "record.db").string();
  auto store = engine::SqliteStore::open(recordPath);
  // Only InUse refuses the run; with any other access the game goes on with the store as it was
  // opened.
  if (store->access() == engine::SqliteStore::Access::InUse) {
    error = "the record '" + recordPath +
            "' is in use: another veltrap is playing on this data folder (one game plays on one "
            "folder at a time)";
    return false;
  }
  // The hook runs before the countdown, so the Nth commit is handed on before the process dies.
  // With killAfterCommits 2, the first commit takes left from 2 to 1 and the second takes it to 0
  // and kills. With 0, the left > 0 test keeps the unsigned count from wrapping round.
  if (options.killAfterCommits > 0 || hooks.onCommit)
    store->setCommitObserver(
        [left = options.killAfterCommits, onCommit = std::move(hooks.onCommit)]() mutable {
          if (onCommit) onCommit();
          if (left > 0 && --left == 0) ::kill(::getpid(), SIGKILL);
        });
  _store = std::move(store);

  // Tests whether a seed was given, not its value, so --seed 0 counts. A headless run without one
  // gets 1; a window without one is not seeded here.
  if (options.seed || options.headless) game::Utils::SeedRandom(options.seed.value_or(1));

  engine::AppDesc appDesc;
  appDesc.headless = options.headless;
  appDesc.window.title = "veltrap";
  if (options.gl == "core") appDesc.window.api = engine::GraphicsApi::OpenGL33Core;
  if (options.gl == "es3") appDesc.window.api = engine::GraphicsApi::OpenGLES30;
  // ParseOptions lets through only "low", "high" or nothing, so whatever is not "low" here is
  // "high". Left empty, the renderer keeps its default choice.
  if (!options.quality.empty())
    appDesc.renderer.quality =
        options.quality == "low" ? engine::RenderQuality::Low : engine::RenderQuality::High;
  _app = std::make_unique<engine::App>(appDesc);
  _resources = std::make_unique<engine::Resources>(assetDir);
  registerKinds(*_resources);
  _scene = std::make_unique<engine::Scene>();
  engine::PhysicsWorld::attach(*_scene);
  _app->attach(*_scene);
  // This callback and the systems registered below capture this, so the session must stay at the
  // same address from here on.
  _app->setOnLowMemory([this] {
    engine::log::info("resources: let go of {} cached resources nothing holds",
                      _resources->releaseUnused());
  });

  // GameContext is only lent these objects; the session keeps ownership. They are set before
  // loadScene so that game code run while the scene loads can already reach them.
  game::GameContext::scene = _scene.get();
  game::GameContext::resources = _resources.get();
  game::GameContext::store = _store.get();
  _device = std::make_unique<engine::Device>(dataDir);
  game::GameContext::device = _device.get();
  _android = std::make_unique<engine::android::Bridge>(engine::android::makeSilentBackend());
  // A desktop has no advert network: a window skips the adverts unless the stand-in's overlays
  // are asked for, to try the advert flows.
  const bool desktop =
      options.android == "desktop" || (options.android.empty() && !options.headless);
  std::unique_ptr<engine::android::Backend> answerer;
  if (options.android == "stand-in" || desktop) {
    engine::android::StandInDesc standIn;
    standIn.className = game::SDKManager::ANDROID_CLASS;
    standIn.answerTo = game::SDKManager::OBJECT_NAME;
    standIn.dataDir = sideFolder;
    if (desktop) standIn.adverts = engine::android::Adverts::Skipped;
    answerer =
        engine::android::makeDesktopStandIn(*_scene, _android->messages(), std::move(standIn));
  }
#ifdef __EMSCRIPTEN__
  // In a page every call also goes to the page as an event; a host page that says it is there
  // answers the adverts itself, and without one the desktop's answers stand.
  if (engine::android::hostPageAnswers()) answerer.reset();
  _android->setBackend(engine::android::makeWebBackend(_android->messages(), std::move(answerer)));
#else
  // A null answerer must not be passed on here, or the silent backend set above would be lost.
  if (answerer) _android->setBackend(std::move(answerer));
#endif
  _android->attach(*_scene);
  game::GameContext::android = _android.get();
  if (options.remoteSwitch) game::RemoteSwitch::endpoint = *options.remoteSwitch;

  if (!options.scriptFile.empty()) {
    _script = std::make_unique<game::ScriptPlayer>(*_scene);
    game::RegisterShootingScriptVerbs(*_script);
    game::RegisterPlatformScriptVerbs(*_script, *_android);
    game::RegisterUiScriptVerbs(*_script, *_scene, game::ShootVerb());
    // Comes after the verbs are registered, since the lines of the script name them.
    if (!_script->Load(scriptText, error)) {
      error = "script '" + options.scriptFile + "': " + error;
      return false;
    }
  }
  const bool traceToPage = options.traceToPage && hooks.traceLine;
  if (traceToPage) _trace.OpenSink(std::move(hooks.traceLine));
  if (!options.traceFile.empty() && !_trace.Open(options.traceFile)) {
    error = "cannot write the trace file '" + options.traceFile + "'";
    return false;
  }
  // Attached before loadScene, so that a screen opened while the main scene loads can reach the
  // trace as well.
  if (!options.traceFile.empty() || traceToPage) {
    _trace.WatchNotices(*_scene);
    _stageWatcher.Attach(*_scene, _trace);
    game::UIManager::SetObserver([this](int id, game::UILayer layer) {
      _trace.Write({{"screen", id}, {"layer", static_cast<int>(layer)}});
    });
  }

  // Runs in the input phase. The headless test stands before the key test, so a run without a
  // window does not ask for input.
  _scene->addSystem(engine::Phase::Input, [this](float) {
    _resources->pump();
    if (_script) _script->Update();
    if (!_options.headless && _app->input().keyDown(engine::Key::F)) ToggleFreeLook();
  });
  if (!engine::loadScene(*_scene, *_resources, "Scenes/Main")) {
    error = "the main scene 'Scenes/Main' cannot be loaded from '" + assetDir + "'";
    return false;
  }
  // Has to follow loadScene, because both cameras are looked up in the loaded scene. It is a plain
  // toggle, so it starts on the free-look camera when the scene file leaves that object inactive.
  if (options.freeLook) ToggleFreeLook();
  if (options.autoplay) _scene->createObject("AutoPlayer").addComponent<game::AutoPlayer>();
  // The window shows the stage once it stands, not the frames in which it is being put up.
  // A configuration that cannot be read shows its notice at once instead. With fixed frame
  // lengths a screenshot does not depend on the frames shown before it, so only the last few are
  // drawn (more than one: the first frame drawn has no multisampling).
  const double drawFrom = options.fixedFrames && !options.screenshotFile.empty()
                              ? options.screenshotAt - kDrawnBeforeScreenshot
                              : 0.0;
  // With fixed frames and a screenshot at 10 s, drawFrom is 9.75 and the hold ends at 11.75 s at
  // the latest, even if no stage stands. A screenshot at 0.1 s gives -0.15, which the clock has
  // already passed; max then keeps the limit at 2 s rather than shortening it.
  if (!options.headless)
    _app->holdDrawingUntil(
        [this, drawFrom] {
          return (StageIsPlayable() || game::GameDataManager::GetInstance().LoadsFailed()) &&
                 _scene->clock().time + 1e-9 >= drawFrom;
        },
        kHoldAtMost + static_cast<float>(std::max(drawFrom, 0.0)));
  _scene->addSystem(engine::Phase::Render, [this](float) {
    // Once true the flag stays true, even if the stage is later taken down, and the search for a
    // target is no longer made.
    _drawsPlayableStage = _drawsPlayableStage || StageIsPlayable();
  });
  return true;
}

bool GameSession::StageIsPlayable() {
  const game::UIBase* hud = game::UIManager::GetUI(game::UIConfig::UI_MAINPANEL);
  if (!hud || !hud->Active() || !hud->UIRoot()) return false;
  const game::StrategyManager& stage = game::StrategyManager::GetInstance();
  if (!stage.GetCurWorkingStrategy() || !stage.targetRoot()) return false;
  // A lambda cannot name itself, so it receives itself as self to recurse. An inactive object
  // rules out everything below it: an active target under an inactive parent does not count. The
  // root passed in is tested like the rest.
  auto standsTarget = [](const auto& self, const engine::Object& object) -> bool {
    if (!object.activeSelf()) return false;
    if (object.tag() == game::TagsConfig::TAG_TARGET) return true;
    for (std::size_t i = 0; i < object.childCount(); ++i)
      if (self(self, *object.child(i))) return true;
    return false;
  };
  return standsTarget(standsTarget, *stage.targetRoot());
}

// True means "carry on", both when no report was asked for and while no playable stage has been
// seen. False ends the run after the line is printed.
bool GameSession::ReportFirstFrame() {
  if (!_options.reportFirstFrame || !_drawsPlayableStage) return true;
  std::printf("shown: the first playable frame, frame %llu, at %.3f s of game time\n",
              static_cast<unsigned long long>(_scene->clock().frameCount), _scene->clock().time);
  // Output to a pipe is buffered in blocks; flushing lets a program waiting for this line see it
  // at once.
  std::fflush(stdout);
  return false;
}

void GameSession::ToggleFreeLook() {
  // The shot camera keeps its place (the gun casts its ray from it); only which camera draws
  // changes.
  engine::Object* shot = _scene->find("Camera");
  engine::Object* freeLook = nullptr;
  // Looks at root objects only and takes the first match, so the free-look camera has to stay at
  // the top level of the scene under this name.
  for (std::size_t i = 0; i < _scene->rootCount() && !freeLook; ++i)
    if (_scene->root(i)->name() == "FreeLookCamera") freeLook = _scene->root(i);
  auto* shotCamera = shot ? shot->getComponent<engine::Camera>() : nullptr;
  // Both cameras are needed before either is changed; otherwise a toggle could leave the scene
  // with none drawing.
  if (!freeLook || !shotCamera) {
    engine::log::warn("the scene has no free-look camera to switch to");
    return;
  }
  // The object's own active state is the only record of which camera is in use, so there is no
  // separate flag to keep in step.
  const bool toFreeLook = !freeLook->activeSelf();
  freeLook->setActive(toFreeLook);
  shotCamera->setEnabled(!toFreeLook);
  engine::log::info("{} camera", toFreeLook ? "free-look" : "shot");
}

std::string GameSession::StartFailure() {
  const game::GameDataManager& data = game::GameDataManager::GetInstance();
  return data.LoadsFailed() ? data.LoadError() : "";
}

bool GameSession::Frame() {
  // ReportFirstFrame is reached only if the app wants to go on. The screenshot is not considered
  // here, as ParseOptions refuses it together with --headless.
  if (_options.headless) return _app->frame(_options.frameSeconds) && ReportFirstFrame();
  // The 1e-9 allows for rounding in the clock: a time a hair below the asked second still counts
  // as reached instead of costing one more frame.
  if (!_options.screenshotFile.empty() && _scene->clock().time + 1e-9 >= _options.screenshotAt) {
    // The next frame drawn is the one saved; then the run ends.
    _app->requestScreenshot(_options.screenshotFile);
    WindowFrame();
    return false;
  }
  return WindowFrame() && ReportFirstFrame();
}

bool GameSession::WindowFrame() {
  return _options.fixedFrames ? _app->frame(_options.frameSeconds) : _app->frame();
}

bool GameSession::Stop() {
  // Without a store, as when Start failed early, there is nothing to lose and the result is true.
  const bool saved = !_store || _store->saveBeforeClosing();
  // Written after the save and before the trace closes, because it is the closing line and reads
  // the store.
  if (_store) _trace.WriteRecord(*_store);
  _trace.Close();
  game::UIManager::Reset();
  // The app lets go of the scene before the scene is destroyed. GameContext is reset after that,
  // so objects being torn down can still use it. The store, resources and device live on until the
  // session itself goes, but scene() must not be called any more.
  if (_app) _app->detach();
  _scene.reset();
  game::GameContext::Reset();
  return saved;
}

}  // namespace app
