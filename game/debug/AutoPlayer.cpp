#include "game/debug/AutoPlayer.h"
#include "game/core/GameKinds.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <vector>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptVerbs.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Gun.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_MainUIPanel.h"

namespace game {
namespace {

const glm::vec3 kShot(-1.0f, 0.0f, 0.0f);
constexpr const char* kResultButton = "tick_img";
constexpr const char* kShootButton = "Offset/buttonShoot";

bool IsTarget(std::string_view tag) {
  return tag == TagsConfig::TAG_TARGET || tag == TagsConfig::TAG_FRAGMENT;
}
bool IsObstacle(std::string_view tag) {
  return tag == TagsConfig::TAG_OBSTACLE || tag == TagsConfig::TAG_OBSTACLE_FRAGMENT;
}
std::string_view TagOf(const engine::RayHit& hit) {
  return hit.object ? std::string_view(hit.object->tag()) : std::string_view();
}

// The path of names from the object's top-level object, as a tap takes it.
std::string PathOf(const engine::Object& object) {
  std::string path = object.name();
  for (const engine::Object* o = object.parent(); o && o->parent(); o = o->parent())
    path = o->name() + "/" + path;
  return path;
}

// The shown screen on the UI layer whose root has an active "tick_img", or null.
UIBase* OpenResultScreen() {
  for (int id = UIConfig::UI_MAINPANEL; id <= UIConfig::UI_ALL_DONE; ++id) {
    UIBase* screen = UIManager::GetUI(id);
    if (!screen || !screen->Active() || screen->Layer() != UILayer::UI || !screen->UIRoot())
      continue;
    const engine::Object* button = screen->UIRoot()->findChild(kResultButton);
    if (button && button->activeInHierarchy()) return screen;
  }
  return nullptr;
}

}  // namespace

ShotLineView AutoPlayer::LookDownShotLine(engine::Scene& scene, bool bonus) {
  ShotLineView view;
  const engine::Object* camera = scene.find("Camera");
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(scene);
  if (!camera || !world) {
    view.blockedBy = "no camera";
    return view;
  }
  const glm::vec3 eye = camera->position();
  std::vector<engine::RayHit> hits;
  world->raycastAll(eye, kShot, Gun::kShotLength, hits);

  if (bonus) {
    // A bonus shot pays whatever it meets, but only a coin struck first breaks and moves on.
    if (hits.empty() || TagOf(hits.front()) != TagsConfig::TAG_GOLD) {
      view.blockedBy = "no coin";
      return view;
    }
    view.clear = true;
    view.distance = hits.front().distance;
    return view;
  }

  // The plain shot's walk: coins and untagged things are passed through; it stops at the first
  // target or obstacle.
  const engine::RayHit* decides = nullptr;
  for (const engine::RayHit& hit : hits)
    if (IsTarget(TagOf(hit)) || IsObstacle(TagOf(hit))) {
      decides = &hit;
      break;
    }
  if (!decides) {
    view.blockedBy = "no target";
    return view;
  }
  if (IsObstacle(TagOf(*decides))) {
    view.blockedBy = "obstacle";
    return view;
  }
  view.distance = decides->distance;
  for (int i = 0; i < RING_RAYS; ++i) {
    const float angle = glm::two_pi<float>() * static_cast<float>(i) / RING_RAYS;
    const glm::vec3 offset(0.0f, std::sin(angle) * CLEARANCE, std::cos(angle) * CLEARANCE);
    world->raycastAll(eye + offset, kShot, view.distance, hits);
    for (const engine::RayHit& hit : hits)
      if (IsObstacle(TagOf(hit))) {
        view.blockedBy = "obstacle within clearance";
        return view;
      }
  }
  view.clear = true;
  return view;
}

void AutoPlayer::onUpdate(float) {
  if (_done) return;
  const double now = scene().clock().time;
  if (const UIBase* end = UIManager::GetUI(UIConfig::UI_ALL_DONE); end && end->Active()) {
    // Nothing leads on from the all-done screen: the game has been played through.
    _done = true;
    engine::log::info("autoplay: every level is cleared, at {:.1f} s of game time", now);
    if (HeadlessTrace* trace = HeadlessTrace::Current())
      trace->Write({{"autoplay", {{"done", true}}}});
    return;
  }
  if (now + 1e-9 < _retryAt) return;
  if (AnswerResultScreen(now)) return;
  Shoot(now);
}

bool AutoPlayer::AnswerResultScreen(double now) {
  UIBase* screen = OpenResultScreen();
  if (!screen) {
    _reading = 0;
    return false;
  }
  if (_reading != screen->UIID()) {
    _reading = screen->UIID();
    _tapAt = now + READ_SECONDS;
    return true;
  }
  if (now + 1e-9 < _tapAt) return true;
  const std::string path = PathOf(*screen->UIRoot()) + "/" + kResultButton;
  Tap(kResultButton, path);
  // Read the next screen afresh, even one of the same id that opens straight after.
  _reading = 0;
  return true;
}

void AutoPlayer::Shoot(double now) {
  auto* hud = dynamic_cast<UI_MainUIPanel*>(UIManager::GetUI(UIConfig::UI_MAINPANEL));
  const bool mayShoot = hud && hud->Active() && hud->UIRoot() && SystemConfig::canShoot &&
                        static_cast<float>(now) > hud->NextFire();
  if (!mayShoot) {
    _waitingSince = -1.0;
    _waitLogged = false;
    return;
  }
  const bool bonus = StrategyManager::GetInstance().GetCurFunctionType() == LevelKind::Bonus;
  const ShotLineView line = LookDownShotLine(scene(), bonus);
  if (!line.clear) {
    if (_waitingSince < 0.0) _waitingSince = now;
    if (!_waitLogged && now - _waitingSince >= BLOCKED_SECONDS) {
      _waitLogged = true;
      const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
      engine::log::warn("autoplay: level {} step {}: the shot line has been blocked ({}) for {} s",
                        player.Level(), player.Step(), line.blockedBy, BLOCKED_SECONDS);
    }
    return;
  }
  _waitingSince = -1.0;
  _waitLogged = false;
  const std::string path = PathOf(*hud->UIRoot()) + "/" + kShootButton;
  Tap("buttonShoot", path);
}

void AutoPlayer::Tap(std::string_view name, const std::string& path) {
  // Where the player stood when it tapped; the tap may move the record on.
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const int level = player.Level();
  const int step = player.Step();
  const std::string missed = TapByPath(scene(), path);
  if (missed.empty()) {
    _missing = false;
    engine::log::info("autoplay: tapped {} at level {} step {}", path, level, step);
  } else {
    // Something lies over the button (an advert, say): look again a little later, and say so
    // once until a tap lands.
    _retryAt = scene().clock().time + READ_SECONDS;
    if (_missing) return;
    _missing = true;
    engine::log::error("autoplay: {}; trying again every {} s", missed, READ_SECONDS);
  }
  HeadlessTrace* trace = HeadlessTrace::Current();
  if (!trace) return;
  nlohmann::json line = {{"tap", name}, {"level", level}, {"step", step}};
  if (!missed.empty()) line["error"] = missed;
  trace->Write({{"autoplay", line}});
}

}  // namespace game
