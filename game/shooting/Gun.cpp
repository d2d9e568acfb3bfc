/*
 * Turns a shoot notice into a decided shot and hands it to a new bullet. OnInit finds the camera
 * and subscribes, onStart loads the blast template, and SetGunType loads what depends on the gun;
 * OnShoot then casts one ray from the camera, lets WalkHits decide the outcome, and stores the
 * deciding tag and blast points in the bullet. The outcome is therefore fixed at the moment of
 * firing, and the bullet only plays it out.
 */
#include "game/shooting/Gun.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/render/animator.h"
#include "engine/render/particles.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/config/GameDataManager.h"
#include "game/config/ResManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/core/TraceLines.h"
#include "game/core/Utils.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/BulletMove.h"
#include "game/shooting/Debris.h"
#include "game/shooting/PromptManager.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {

// Serves both as the ray's direction and as the direction stored in each blast point, so blasts
// push the way the shot went.
const glm::vec3 kShot(-1.0f, 0.0f, 0.0f);
const glm::vec3 kAboveTheGun(0.0f, 1.5f, 0.0f);
constexpr float kNearMissReach = 5.0f;
constexpr const char* kBombPath = "Prefabs/Bullet/Bomb";
constexpr const char* kFireState = "animation";

/// The muzzle effect's child of the gun model, by gun type.
const char* MuzzleOf(int type) {
  static const char* const kNames[] = {"Tow_Cannon2_e", "Tow_Gauss3_e",    "Tow_Laser2_e",
                                       "Tow_Mortar3_e", "Tow_Rocket2_2_e", "Tow_Machinegun3_e"};
  // Types count from 1 and the array from 0, so type 3 gives "Tow_Laser2_e"; a type outside 1 to 6
  // gives null.
  return type >= 1 && type <= 6 ? kNames[type - 1] : nullptr;
}

/// The remote switch: shooting is allowed while its text is empty or holds the digit 1.
bool RemoteSwitchAllowsShooting() {
  return PlayerInfoManager::GetInstance().textVersion();
}

// The same tags as IsTarget in BulletMove.cpp, which tests the hitTag decided here; the two have
// to change together.
bool IsTarget(std::string_view tag) {
  return tag == TagsConfig::TAG_TARGET || tag == TagsConfig::TAG_FRAGMENT;
}
bool IsObstacle(std::string_view tag) {
  return tag == TagsConfig::TAG_OBSTACLE || tag == TagsConfig::TAG_OBSTACLE_FRAGMENT;
}

template <class T>
std::shared_ptr<const T> Load(std::string_view path) {
  return GameContext::resources ? GameContext::resources->load<T>(path) : nullptr;
}

}  // namespace

void Gun::OnInit() {
  engine::Scene* scene = object().scene();
  camera = scene ? scene->find("Camera") : nullptr;
  if (!camera) Logger::LogError("the scene has no \"Camera\"; the gun cannot aim");
  if (engine::Object* root = StrategyManager::GetInstance().gunRoot())
    _audioSource = root->getComponent<engine::AudioSource>();
  _shoot = NoticeDispatcher::GetInstance().Subscribe(NoticeConfig::NOTICE_SHOOT,
                                                     NoticeDataListener(this, &Gun::OnShoot));
}

void Gun::onStart() {
  _bomb = Load<engine::Template>(kBombPath);
}

void Gun::onDisable() {
  // Nothing in onStart subscribes again; only OnInit does, so a gun that was disabled needs
  // another OnInit before it hears shots.
  _shoot.reset();
}

void Gun::SetGunType(int type) {
  const GunData* data = GameDataManager::GetInstance().GetGunData(type);
  if (!data) {
    // With the configuration cleared, later bullets take the fallback lifetime in CreateBullet.
    _gunData = std::nullopt;
    Logger::LogWarning("gun type {} has no configuration", type);
    return;
  }
  _gunData = *data;
  const auto bulletPath = ResManager::GetBulletPath(type);
  _bullet = bulletPath ? Load<engine::Template>(*bulletPath) : nullptr;
  if (_audioSource) {
    // The bullet template is chosen by gun type, but the sound by the bulletType in the gun's
    // configuration.
    const auto clipPath = ResManager::GetAudioClipPath(_gunData->bulletType);
    _audioSource->setClip(clipPath ? Load<engine::AudioClip>(*clipPath) : nullptr);
  }
  if (const char* muzzle = MuzzleOf(type)) {
    engine::Object* child = Utils::GetChildSceneObject(&object(), muzzle);
    ps = child ? child->getComponent<engine::ParticleEmitter>() : nullptr;
  }
  // The firing animation belongs to the parent object, not to the gun model.
  engine::Object* holder = object().parent();
  fire = holder ? holder->getComponent<engine::Animator>() : nullptr;
}

void Gun::OnShoot(int tag, const std::any&) {
  if (!RemoteSwitchAllowsShooting()) return;
  // The muzzle effect and animation play before the ray is cast, so a shot that meets nothing
  // still shows them.
  if (ps) ps->play();
  if (fire) fire->play(kFireState, 0, 0.0f);

  engine::Object* eye = camera.get();
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(scene());
  if (!eye || !world) {
    Logger::LogError(eye ? "the scene has no physics; the shot meets nothing"
                         : "the gun has no \"Camera\" to shoot from; the shot meets nothing");
    return;
  }
  // Kept in a member because MeasureNearMiss measures from the same position later in this call.
  cameraPos = eye->position();
  world->raycastAll(cameraPos, kShot, kShotLength, _hits);
  // A shot without hits ends here: no bullet, no pause of the obstacles and no firing sound.
  if (_hits.empty()) return;
  Logger::Log("hits.Length=={}", _hits.size());
  Logger::Log("============pause");
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PAUSE_OBSTACLE);

  const LevelKind levelKind = StrategyManager::GetInstance().GetCurFunctionType();
  const auto shotKind = static_cast<ShotKind>(tag);
  {
    // CreateBullet returns a bullet in every case, so the result is used without a null check. It
    // is filled within this same call, ahead of the 0.15 s timer that resolves it.
    BulletMove* bullet = CreateBullet(levelKind, shotKind);
    ShotDecision decision = WalkHits(_hits, levelKind, shotKind, _bomb);
    bool nearMiss = false;
    const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
    if (decision.reachedTarget) {
      // Near misses are measured only for shots that reach the target.
      nearMiss = MeasureNearMiss();
      if (GunMilestones::checkSuccess) GunMilestones::checkSuccess(player.Level(), player.Step());
    } else if (decision.failsLevel() && GunMilestones::checkFail) {
      GunMilestones::checkFail(player.Level(), player.Step());
    }
    // Has to run before the tag and the points are moved into the bullet, since it reads both from
    // `decision`.
    Trace(shotKind, levelKind, decision, nearMiss);
    bullet->ResetHitTag(std::move(decision.hitTag));
    for (BlastingPointData& point : decision.points) bullet->AddBlastingPointData(std::move(point));
  }

  // Retried here because the gun root may not have existed when OnInit looked for it.
  if (!_audioSource)
    if (engine::Object* root = StrategyManager::GetInstance().gunRoot())
      _audioSource = root->getComponent<engine::AudioSource>();
  if (PlayerInfoManager::GetInstance().Sound() && _audioSource) _audioSource->play();
}

BulletMove* Gun::CreateBullet(LevelKind levelKind, ShotKind shotKind) {
  engine::Object* made = nullptr;
  if (_bullet) {
    made = &scene().instantiate(_bullet->root());
  } else {
    Logger::LogWarning("the gun has no bullet template; a bare bullet carries the shot");
    made = &scene().createObject("Bullet");
    made->setTag(TagsConfig::TAG_BULLET);
  }
  made->setPosition(object().position() + kAboveTheGun);
  BulletMove* bullet = made->getComponent<BulletMove>();
  if (!bullet) bullet = &made->addComponent<BulletMove>();
  bullet->type = NumberOf(levelKind);
  // A bonus shot leaves bulletType as the template has it; the bullet reads it only when type is
  // 0.
  if (levelKind == LevelKind::Normal) bullet->bulletType = NumberOf(shotKind);
  DestroyByTime* life = made->getComponent<DestroyByTime>();
  if (!life) life = &made->addComponent<DestroyByTime>();
  if (_gunData) {
    // Has to be longer than the bullet's 0.15 s timer: if the bullet is removed first, moveB finds
    // it gone and the shot has no outcome.
    life->ResetLifetime(_gunData->bulletLifetime);
  } else {
    Logger::LogWarning("the gun has no configuration; its bullet lives {} s", kFallbackLifetime);
    life->ResetLifetime(kFallbackLifetime);
  }
  return bullet;
}

// Works from its arguments alone and takes the hits in the order given, so that order decides the
// result. For obstacle, obstacle, target, a normal shot that obstacles stop gets one point and the
// obstacle's tag, while one that goes through them gets three points and the target's tag.
ShotDecision Gun::WalkHits(std::span<const engine::RayHit> hits, LevelKind levelKind,
                           ShotKind shotKind, const std::shared_ptr<const engine::Template>& bomb) {
  ShotDecision decision;
  auto point = [&bomb](const engine::RayHit& hit) {
    return BlastingPointData{hit.point, kShot, bomb, hit.object};
  };
  if (levelKind == LevelKind::Normal) {
    for (const engine::RayHit& hit : hits) {
      const engine::Object* struck = hit.object.get();
      // Overwritten on each pass, so when nothing ends the walk the last hit's tag decides.
      decision.hitTag = struck ? struck->tag() : "";
      // Recorded before the tests below, so the hit that ends the walk has a point as well.
      decision.points.push_back(point(hit));
      if (IsTarget(decision.hitTag)) {
        decision.reachedTarget = true;
        break;
      }
      if (IsObstacle(decision.hitTag) && !GoesThroughObstacles(shotKind)) {
        decision.stoppedAtObstacle = true;
        break;
      }
    }
  } else if (levelKind == LevelKind::Bonus) {
    // One point is kept per parent, because each point pays gold. Hits on two pieces of A and one
    // of B give two points, worth 10 gold; an object without a parent counts as its own.
    std::vector<const engine::Object*> seen;
    for (const engine::RayHit& hit : hits) {
      const engine::Object* struck = hit.object.get();
      // Comparing addresses picks out the first hit, which needs the loop to go by reference. It
      // comes before the skip below, so a first hit whose object is gone still decides, with an
      // empty tag.
      if (&hit == hits.data()) decision.hitTag = struck ? struck->tag() : "";
      if (!struck) continue;
      const engine::Object* parent = struck->parent() ? struck->parent() : struck;
      if (std::find(seen.begin(), seen.end(), parent) != seen.end()) continue;
      seen.push_back(parent);
      decision.points.push_back(point(hit));
    }
  }
  return decision;
}

// Returns -1 when there is nothing to measure, and 100 when there are obstacles but no ray hits; a
// real hit lies within `distance`. The direction is not used, as the shot runs along x.
float Gun::CheckNearest(glm::vec3 position, glm::vec3, float distance) {
  StrategyBase* working = StrategyManager::GetInstance().GetCurWorkingStrategy();
  const auto* obstacles = working ? working->getAllObstacles() : nullptr;
  if (!obstacles || obstacles->empty()) return -1.0f;
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(scene());
  if (!world) return -1.0f;
  static const glm::vec3 kAround[] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
  float nearest = 100.0f;
  for (const engine::Handle<engine::Object>& obstacle : *obstacles) {
    if (!obstacle) continue;
    // The point on the shot's line level with this obstacle. From (12, 2, 0), an obstacle at x = 4
    // gives (4, 2, 0), and the four rays look sideways, up and down from there.
    const glm::vec3 origin(obstacle->position().x, position.y, position.z);
    for (const glm::vec3& way : kAround)
      if (const auto hit = world->raycast(origin, way, distance))
        nearest = std::min(nearest, hit->distance);
  }
  return nearest;
}

bool Gun::MeasureNearMiss() {
  const float clearance = CheckNearest(cameraPos, kShot, kNearMissReach);
  // The exact comparison works because CheckNearest returns the literal -1 unchanged. It has to be
  // tested separately, since -1 would otherwise look like a very small clearance.
  if (clearance == -1.0f || static_cast<double>(clearance) >= kNearMiss) return false;
  PlayerInfoManager::GetInstance().addNearMiss();
  PromptManager::addNearMissTip();
  return true;
}

void Gun::Trace(ShotKind shotKind, LevelKind levelKind, const ShotDecision& decision,
                bool nearMiss) const {
  if (!trace_lines::Wanted()) return;
  nlohmann::json tags = nlohmann::json::array();
  // Lists every hit of the ray, including those past the one that ended the walk, whereas `blasts`
  // holds only the points kept.
  for (const engine::RayHit& hit : _hits) tags.push_back(hit.object ? hit.object->tag() : "");
  nlohmann::json blasts = nlohmann::json::array();
  for (const BlastingPointData& p : decision.points)
    blasts.push_back({p.position.x, p.position.y, p.position.z});
  trace_lines::Write({{"shot",
                       {{"kind", NumberOf(shotKind)},
                        {"level", NumberOf(levelKind)},
                        {"hits", tags},
                        {"decided", decision.hitTag},
                        {"blasts", blasts},
                        {"nearMiss", nearMiss}}}});
}

}  // namespace game
