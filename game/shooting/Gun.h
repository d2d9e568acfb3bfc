#pragma once
/// The gun on the gun model: fires on NOTICE_SHOOT. A shot is decided at once by one ray from
/// the scene object "Camera" along −x, 27.1 units long: the gun pauses the obstacles, creates a
/// bullet carrying the tag of what decided the shot and one blast point per struck object that
/// takes part, and plays its effects. The bullet resolves the hit a moment later (BulletMove).

#include <glm/glm.hpp>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/subscription.h"
#include "game/config/ConfigData.h"
#include "game/core/GameKinds.h"
#include "game/core/SystemConfig.h"
#include "game/shooting/BlastingPointData.h"

namespace engine {
class Animator;
class AudioSource;
class ParticleEmitter;
class Template;
}  // namespace engine

namespace game {

class BulletMove;

/// What the walk over a shot's hits decided.
struct ShotDecision {
  /// The tag of the hit where the walk stopped (or of the last hit; of the first in a bonus
  /// level); "" without hits.
  std::string hitTag;
  /// One per hit up to and including the one that stopped the walk; in a bonus level one per
  /// struck object whose parent no earlier hit had (an object without a parent is its own).
  std::vector<BlastingPointData> points;
  /// Whether a plain or super shot in a normal level reached a target ("Target", "Fragment").
  bool reachedTarget = false;
  /// Whether a plain shot in a normal level stopped at an obstacle ("Obstacle",
  /// "ObstacleFragment").
  bool stoppedAtObstacle = false;

  /// Whether the shot fails the level: a plain shot stopped by an obstacle itself. Debris of an
  /// earlier super shot stops a shot without failing it.
  bool failsLevel() const { return stoppedAtObstacle && hitTag == TagsConfig::TAG_OBSTACLE; }
};

/// Where the gun reports milestone steps (level, step) that a shot passes or fails; the analytics
/// side sets them. Unset, nothing is reported.
struct GunMilestones {
  static inline std::function<void(int level, int step)> checkSuccess;
  static inline std::function<void(int level, int step)> checkFail;
};

class Gun : public engine::Cloneable<Gun, engine::Behaviour> {
 public:
  /// World units the shot's ray reaches.
  static constexpr float kShotLength = 27.1f;
  /// A target hit whose clearance to an obstacle is below this (world units) is a near miss.
  static constexpr double kNearMiss = 0.2;
  /// Seconds a bullet lives when the gun has no configuration.
  static constexpr float kFallbackLifetime = 1.0f;

  /// The bullet template of this gun type; null until SetGunType found one.
  std::shared_ptr<const engine::Template> _bullet;
  /// A copy of the configuration of this gun type; none until SetGunType found one.
  std::optional<GunData> _gunData;
  /// The shot sound player on the stage's gun root.
  engine::Handle<engine::AudioSource> _audioSource;
  /// The blast template "Prefabs/Bullet/Bomb", handed to every blast point.
  std::shared_ptr<const engine::Template> _bomb;
  /// The muzzle effect; may be absent.
  engine::Handle<engine::ParticleEmitter> ps;
  /// The animation player on the gun model's parent.
  engine::Handle<engine::Animator> fire;
  /// The scene object "Camera", where shots start.
  engine::Handle<engine::Object> camera;
  /// The camera's world position at the last shot.
  glm::vec3 cameraPos{0.0f};

  /// Finds the camera and the gun root's audio player and starts listening to NOTICE_SHOOT.
  void OnInit();
  /// Takes the configuration, bullet, sound, muzzle effect and animation of gun `type`; a type
  /// without configuration leaves everything as it was.
  void SetGunType(int type);
  /// Fires: `tag` 0 is a plain shot, 1 the super shot; `data` is not used.
  void OnShoot(int tag, const std::any& data);
  /// The smallest clearance around the shot line at the working pattern's obstacles: from the
  /// point of the line level with each obstacle, four rays of `distance` units across and up and
  /// down; −1 when there is no working pattern or it has no obstacles, 100 when no ray hit.
  /// `direction` is not used.
  float CheckNearest(glm::vec3 position, glm::vec3 direction, float distance);

  /// The walk over a shot's hits (nearest first) in a level of `levelKind` by a shot of
  /// `shotKind`. Every blast point gets `bomb`.
  static ShotDecision WalkHits(std::span<const engine::RayHit> hits, LevelKind levelKind,
                               ShotKind shotKind,
                               const std::shared_ptr<const engine::Template>& bomb);

  std::string_view kindName() const override { return "Gun"; }

 protected:
  void onStart() override;
  void onDisable() override;

 private:
  BulletMove* CreateBullet(LevelKind levelKind, ShotKind shotKind);
  bool MeasureNearMiss();
  void Trace(ShotKind shotKind, LevelKind levelKind, const ShotDecision& decision,
             bool nearMiss) const;

  /// NOTICE_SHOOT, heard from OnInit until the gun is disabled.
  engine::ComponentSubscription _shoot;
  /// Kept between shots so that casting does not allocate once it has grown.
  std::vector<engine::RayHit> _hits;
};

}  // namespace game
