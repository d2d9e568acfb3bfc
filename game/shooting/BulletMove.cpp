/*
 * Carries out a shot whose outcome the gun has already decided. When the bullet starts, a tween
 * moves it while a host sequence waits; that timer or the destroy notice leads to DestroyBullet,
 * which picks at most one of three resolutions by type and bulletType. Each works from hitTag and
 * the blast points, so both must be filled before then. Shattered copies are made at once, while
 * blasts and coin sounds are queued as sequences that hold their own data, because the bullet is
 * destroyed at the end of the same call.
 */
#include "game/shooting/BulletMove.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/fracture/fracture.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_components.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/core/TraceLines.h"
#include "game/platform/InfoCollect.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Debris.h"
#include "game/shooting/Shooting.h"
#include "game/shooting/StrikeFlash.h"

namespace game {
namespace {

constexpr float kFlightSeconds = 0.2f;
// Shorter than the 0.2 s flight, so an uninterrupted bullet resolves with a quarter of its flight
// time left.
constexpr float kResolveAfter = 0.15f;
constexpr float kBlastAfter = 0.11f;
constexpr float kBlastMass = 100.0f;
constexpr int kBlastSolverIterations = 255;
constexpr float kBlastSpeed = 10.0f;
constexpr float kImpactForce = 100.0f;
constexpr float kImpactRadius = 20.0f;
constexpr float kGoldSoundGap = 0.1f;
constexpr float kShatteredLifetime = 1.0f;
constexpr const char* kFracturedFolder = "Prefabs/Obstacle/Fractured/";

void Notify(int id) {
  NoticeDispatcher::GetInstance().Notify(id);
}

// Takes the sequence by value and moves it on, so the caller keeps no hold on it. Without a host
// the work is dropped, and `what` only names it in the log.
void StartOnHost(engine::Sequence sequence, std::string_view what) {
  if (GameContext::sequenceHost)
    GameContext::sequenceHost->startSequence(std::move(sequence));
  else
    Logger::LogError("there is no host for timed sequences; {} does not happen", what);
}

bool IsTarget(std::string_view tag) {
  return tag == TagsConfig::TAG_TARGET || tag == TagsConfig::TAG_FRAGMENT;
}
bool IsCoin(std::string_view tag) {
  return tag == TagsConfig::TAG_GOLD || tag == TagsConfig::TAG_GOLD_FRAGMENT;
}
bool IsObstacle(std::string_view tag) {
  return tag == TagsConfig::TAG_OBSTACLE || tag == TagsConfig::TAG_OBSTACLE_FRAGMENT;
}
bool IsShatteredBySuperShot(std::string_view tag) {
  return IsCoin(tag) || IsObstacle(tag);
}

// The search restarts from the beginning after each erase, so repeated markers all go:
// "Rock(Clone)(Clone)" becomes "Rock". CreateFracturedCopy needs the bare name because it builds a
// template path from it.
std::string WithoutClone(std::string name) {
  static constexpr std::string_view kClone = "(Clone)";
  for (auto at = name.find(kClone); at != std::string::npos; at = name.find(kClone))
    name.erase(at, kClone.size());
  return name;
}

// Holds a handle rather than a pointer because the bullet may be removed during the wait, by the
// notice or by its own lifetime. In that case the sequence ends without resolving anything.
engine::Sequence moveB(engine::Handle<BulletMove> bullet) {
  co_await engine::waitSeconds(kResolveAfter);
  if (!bullet || bullet->object().destroyed()) co_return;
  bullet->object().setActive(false);
  bullet->DestroyBullet(0, {});
}

// Kept apart from IsCoin: a struck coin target can move the step on, but as the deciding hit it
// does not cause the shattering in ResolveBonus.
bool IsCoinTarget(std::string_view tag) {
  return tag == TagsConfig::TAG_TARGET_GOLD || tag == TagsConfig::TAG_TARGET_GOLD_FRAGMENT;
}

/// Sets off the blast at `point`; with `advance` the game then moves on whether or not the blast
/// broke a chunk off in time (a short-lived blast body can fall between two physics steps).
engine::Sequence CreateBomb(BlastingPointData point, std::string name, bool advance = false) {
  // The parameters are taken by value because this wait outlasts the bullet and its list; the
  // copied point also keeps the blast template loaded.
  co_await engine::waitSeconds(kBlastAfter);
  // Read after the wait, so the blast goes into the scene that is current then, or nowhere if
  // there is none.
  engine::Scene* scene = GameContext::scene;
  if (!scene) co_return;
  if (point.bomb) {
    engine::Object& bomb = scene->instantiate(point.bomb->root());
    bomb.setName(std::move(name));
    bomb.setPosition(point.position);
    if (auto* body = bomb.getComponent<engine::RigidBody>()) {
      body->setMass(kBlastMass);
      body->setSolverIterations(kBlastSolverIterations);
      body->setVelocity(point.direction * kBlastSpeed);
    } else {
      Logger::LogWarning("the blast template has no RigidBody; the blast pushes nothing");
    }
    // With frameNum at 1, the first update brings it to 0 and the body stays; the second brings it
    // to -1 and DestroyByTime removes it.
    auto& life = bomb.addComponent<DestroyByTime>();
    life.isFrame = true;
    life.frameNum = 1;
  } else {
    Logger::LogWarning("a blast point has no blast template; only its impact is made");
  }
  // Searched after the delay, when the shattered copies made during the resolution are already in
  // the scene. It does not depend on the template, so a point without one still gets its impact.
  if (const auto hit = engine::firstChunkAlongRay(*scene, point.position, point.direction))
    hit->chunk->applyImpact(hit->point, point.direction, kImpactForce, kImpactRadius, true);
  if (advance && !CallChunkDetach())
    Logger::LogWarning("no GameManager runs; the struck coin does not move the game on");
}

// The index spaces the sounds out: point 0 sounds after no delay, point 3 after 0.3 s.
engine::Sequence continueGoldSound(int i) {
  co_await engine::waitSeconds(static_cast<float>(i) * kGoldSoundGap);
  Notify(NoticeConfig::NOTICE_PLAY_GOLD_SOUND);
}

}  // namespace

void BulletMove::AddBlastingPointData(BlastingPointData data) {
  _blastingPointDataList.push_back(std::move(data));
}

void BulletMove::ResetHitTag(std::string tag) {
  hitTag = std::move(tag);
}

// Does nothing when the subscription is already in the wanted state, so enabling, disabling and
// resolving can call it in any order without subscribing twice.
void BulletMove::Listen(bool on) {
  if (on == static_cast<bool>(_destroyNotice)) return;
  if (on)
    _destroyNotice = NoticeDispatcher::GetInstance().Subscribe(
        NoticeConfig::NOTICE_DESTROY_BULLET, NoticeDataListener(this, &BulletMove::DestroyBullet));
  else
    _destroyNotice.reset();
}

void BulletMove::onEnable() {
  // A bullet that is enabled again after resolving must not start listening again.
  if (!_resolved) Listen(true);
}

void BulletMove::onDisable() {
  Listen(false);
}

void BulletMove::onStart() {
  // The target's position is read once, here; the bullet does not follow a target that moves
  // later. With no target the bullet stays put, but the timer below still resolves the shot.
  if (engine::Object* target = scene().find("Target"))
    engine::Tweens::of(scene()).moveTo(object(), target->position(), kFlightSeconds);
  else
    Logger::LogWarning("there is no \"Target\" for the bullet to fly to");
  StartOnHost(moveB(this), "the bullet's resolution");
}

void BulletMove::onDestroy() {
  // Drops the points along with their shares of the blast template. Blasts already queued carry
  // their own copies.
  _blastingPointDataList.clear();
  _blastingPointDataList.shrink_to_fit();
}

void BulletMove::DestroyBullet(int, const std::any&) {
  if (_resolved) return;
  // Set before any work, so a second call, from the timer or from a notice sent during the
  // resolution, returns at once.
  _resolved = true;
  Listen(false);
  Logger::LogError("------------- count= {}", _blastingPointDataList.size());
  int gold = 0;
  // Values of type other than 0 and 1 resolve nothing, yet the bullet is still traced and
  // destroyed below.
  if (type == 1)
    gold = ResolveBonus();
  else if (type == 0 && bulletType <= 0)
    ResolvePlain();
  else if (type == 0)
    ResolveSuper();
  // Must come before the destruction, because onDestroy empties the list whose size is traced.
  TraceResolution(gold);
  if (engine::Scene* scene = object().scene(); scene && !object().destroyed())
    scene->destroy(object());
  if (PlayerInfoManager::GetInstance().Vibration()) DeviceInfo::Vibrate();
}

int BulletMove::ResolveBonus() {
  std::vector<engine::Object*> coins;
  scene().findAllWithTag(TagsConfig::TAG_GOLD, coins);
  // Hides every coin in the scene, struck or not. The struck ones still exist, so their handles
  // can still supply a position for the shattered copies.
  for (engine::Object* coin : coins) coin->setActive(false);
  Logger::LogError("------------- create bomb1 ");
  // Decided once for the whole shot: when hitTag is a coin's, each point gets a gold copy,
  // whatever the tag of its own object.
  const bool coinDecided = IsCoin(hitTag);
  // A shot that reaches a coin or the coin target moves the step on, once, with the blast at the
  // first of them, however the pieces fly.
  std::optional<std::size_t> advancing;
  for (std::size_t i = 0; i < _blastingPointDataList.size() && !advancing; ++i)
    if (const engine::Object* struck = _blastingPointDataList[i].transform.get();
        struck && (IsCoin(struck->tag()) || IsCoinTarget(struck->tag())))
      advancing = i;
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  for (std::size_t i = 0; i < _blastingPointDataList.size(); ++i) {
    const BlastingPointData& point = _blastingPointDataList[i];
    if (coinDecided) {
      CreateFracturedCopy(point, std::string(SystemConfig::URL_GOLD),
                          fmt::format("fracturedGold_{}", i), i == 0);
      if (engine::Object* struck = point.transform.get()) struck->setActive(false);
    }
    Logger::LogError("------------- create bomb2 {}", i);
    // `advancing` is compared as an optional, so when it is empty the test is false for each index
    // and no blast moves the game on.
    StartOnHost(CreateBomb(point, "bomb", advancing == i), "a blast");
    player.popY = 0;
    // Saved with the bonus step the shot clears, so a kill between the two pays nothing twice.
    player.AddGold(kGoldPerPoint, {.save = false});
    // The stage total is clamped on overflow instead of wrapping.
    player.goldOneStage(PlayerInfoManager::SaturatingAdd(player.goldOneStage(), kGoldPerPoint));
    StartOnHost(continueGoldSound(static_cast<int>(i)), "a coin sound");
  }
  // The gold has already been added in the loop; this sum is for the trace. Three points give 15.
  return kGoldPerPoint * static_cast<int>(_blastingPointDataList.size());
}

void BulletMove::ResolvePlain() {
  // hitTag alone selects the branch. A tag that is neither a target's nor the obstacle's leaves
  // the shot without blast, sound or notice.
  if (IsTarget(hitTag)) {
    if (!_blastingPointDataList.empty())
      StartOnHost(CreateBomb(_blastingPointDataList.front(), "bomb"), "the blast");
    Notify(NoticeConfig::NOTICE_PLAY_HIT_SOUND);
  } else if (hitTag == TagsConfig::TAG_OBSTACLE) {
    // Started before the fail card opens, so the struck obstacle flashes from this frame on.
    if (!_blastingPointDataList.empty())
      StartOnHost(strike_flash::Play(_blastingPointDataList.front()), "the strike's flash");
    NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
    // The notice carries the first blast point when there is one; otherwise it goes out without
    // data, so listeners have to accept both forms.
    if (_blastingPointDataList.empty())
      bus.Post<NoticeConfig::NOTICE_HIT_THE_OBSTACLE>();
    else
      bus.Post<NoticeConfig::NOTICE_HIT_THE_OBSTACLE>(0, _blastingPointDataList.front());
    Notify(NoticeConfig::NOTICE_PLAY_NOHIT_SOUND);
  }
}

void BulletMove::ResolveSuper() {
  for (std::size_t i = 0; i < _blastingPointDataList.size(); ++i) {
    const BlastingPointData& point = _blastingPointDataList[i];
    // Points on other objects, such as the target, skip the shattering and get only their blast.
    if (engine::Object* struck = point.transform.get();
        struck && IsShatteredBySuperShot(struck->tag())) {
      CreateFracturedCopy(point, std::nullopt, fmt::format("fracturedObstacle_{}", i), i == 0);
      // Runs even when no copy could be made, so the struck object disappears either way.
      struck->setActive(false);
    }
    Logger::LogError("------------- create bomb {}", i);
    StartOnHost(CreateBomb(point, "bomb"), "a blast");
  }
  // Sent once per shot, not once per point.
  Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
}

engine::Object* BulletMove::CreateFracturedCopy(const BlastingPointData& point,
                                                std::optional<std::string> url,
                                                std::optional<std::string> name, bool callback) {
  engine::Object* struck = point.transform.get();
  // A handle whose object is gone and an object that has left its scene both end here as a null
  // scene.
  engine::Scene* scene = struck ? struck->scene() : nullptr;
  if (!scene) {
    Logger::LogWarning("the struck object is gone; it is not shattered");
    return nullptr;
  }
  // Without a url, a struck "Rock(Clone)" gives "Prefabs/Obstacle/Fractured/Rock".
  const std::string path = url ? *url : kFracturedFolder + WithoutClone(struck->name());
  const auto shattered =
      GameContext::resources ? GameContext::resources->load<engine::Template>(path) : nullptr;
  if (!shattered) {
    Logger::LogError("'{}' has no shattered copy at '{}'", struck->name(), path);
    return nullptr;
  }
  // The copy goes under the same parent as the struck object, which is what makes copying the
  // local position and angles put it in the same place. Scale is not copied.
  engine::Object& copy = scene->instantiate(shattered->root(), struck->parent());
  copy.setLocalPosition(struck->localPosition());
  copy.setLocalEulerAngles(struck->localEulerAngles());
  // A DestroyByTime that comes with the template is reused, so the copy does not get a second one
  // with its own removal time.
  DestroyByTime* life = copy.getComponent<DestroyByTime>();
  if (!life) life = &copy.addComponent<DestroyByTime>();
  life->ResetLifetime(kShatteredLifetime);
  if (name) copy.setName(std::move(*name));
  if (callback) SetChunkDetachCallback(copy);
  // The obstacle colour is the obstacles' own; coins and the coin target break gold.
  if (IsObstacle(struck->tag())) {
    // Only direct children are coloured; a renderer on the copy itself or deeper down keeps its
    // material.
    for (std::size_t i = 0; i < copy.childCount(); ++i)
      if (auto* renderer = copy.child(i)->getComponent<engine::MeshRenderer>())
        renderer->material().setColor(SystemConfig::OBSTACLE_COLOR);
  }
  return &copy;
}

void BulletMove::TraceResolution(int gold) const {
  if (trace_lines::Wanted())
    trace_lines::Write({{"shotResolved",
                         {{"hitTag", hitTag},
                          {"blasts", _blastingPointDataList.size()},
                          {"super", type == 0 && bulletType > 0},
                          {"gold", gold}}}});
}

}  // namespace game
