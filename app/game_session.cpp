#include "app/game_session.h"

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/log.h"
#include "engine/resources/template.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"

namespace app {
namespace fs = std::filesystem;

namespace {

std::string defaultDataDir() {
  char* pref = SDL_GetPrefPath("qzvt", "veltrap");
  std::string dir = pref ? pref : "";
  SDL_free(pref);
  return dir;
}

std::string defaultAssetDir() {
  char* base = SDL_GetBasePath();
  std::string beside = base ? std::string(base) + "assets" : "";
  SDL_free(base);
  if (!beside.empty() && fs::is_directory(beside)) return beside;
#ifdef VELTRAP_SOURCE_ASSETS
  return VELTRAP_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

bool prepareDataDir(const std::string& dir, std::string& error) {
  std::error_code failure;
  if (fs::exists(dir, failure) && !fs::is_directory(dir, failure)) {
    error = "the data folder '" + dir + "' is a file, not a folder";
    return false;
  }
  fs::create_directories(dir, failure);
  if (failure) {
    error = "cannot make the data folder '" + dir + "': " + failure.message();
    return false;
  }
  if (::access(dir.c_str(), W_OK) != 0) {
    error = "the data folder '" + dir + "' is not writable";
    return false;
  }
  return true;
}

}  // namespace

bool GameSession::Start(const Options& options, std::string& error) {
  const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  if (dataDir.empty()) {
    error = "no user data folder is available; give one with --data-dir";
    return false;
  }
  if (!prepareDataDir(dataDir, error)) return false;
  engine::log::setFile((fs::path(dataDir) / "veltrap.log").string());

  const std::string assetDir = options.assetDir.empty() ? defaultAssetDir() : options.assetDir;
  if (!fs::is_directory(assetDir)) {
    error = "the asset folder '" + assetDir + "' does not exist";
    return false;
  }

  std::string scriptText;
  if (!options.scriptFile.empty()) {
    std::ifstream in(options.scriptFile);
    if (!in) {
      error = "cannot read the script '" + options.scriptFile + "'";
      return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    scriptText = all.str();
  }

  _resources = std::make_unique<engine::Resources>(assetDir);
  engine::registerTemplates(*_resources);
  game::RegisterGameComponents();
  _scene = std::make_unique<engine::Scene>();
  _store = engine::SqliteStore::open((fs::path(dataDir) / "record.db").string());

  game::GameContext::scene = _scene.get();
  game::GameContext::resources = _resources.get();
  game::GameContext::store = _store.get();

  if (!options.scriptFile.empty()) {
    _script = std::make_unique<game::ScriptPlayer>(*_scene);
    if (!_script->Load(scriptText, error)) {
      error = "script '" + options.scriptFile + "': " + error;
      return false;
    }
  }
  if (!options.traceFile.empty()) {
    if (!_trace.Open(options.traceFile)) {
      error = "cannot write the trace file '" + options.traceFile + "'";
      return false;
    }
    _trace.WatchNotices(*_scene);
    game::UIManager::SetObserver([this](int id, game::UILayer layer) {
      _trace.Write({{"screen", id}, {"layer", static_cast<int>(layer)}});
    });
  }

  _scene->addSystem(engine::Phase::Input, [this](float) {
    _resources->pump();
    if (_script) _script->Update();
  });
  if (!engine::loadScene(*_scene, *_resources, "Scenes/Main")) {
    error = "the main scene 'Scenes/Main' cannot be loaded from '" + assetDir + "'";
    return false;
  }
  return true;
}

void GameSession::Frame(float seconds) {
  _scene->tick(seconds);
}

void GameSession::Stop() {
  if (_store) _trace.WriteRecord(*_store);
  _trace.Close();
  game::UIManager::Reset();
  _scene.reset();
  game::GameContext::Reset();
}

}  // namespace app
