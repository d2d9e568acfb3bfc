#pragma once
/// The bullet: created by the gun with its shot already decided, it flies to the target for
/// show and resolves once, 0.15 s after it starts or earlier on NOTICE_DESTROY_BULLET:
///   - a plain shot at the target sets off a blast at the first blast point;
///   - a plain shot at an obstacle fails the level (NOTICE_HIT_THE_OBSTACLE);
///   - a super shot shatters every obstacle and coin on its path and blasts every point;
///   - a bonus-level shot hides the coins, shatters them when a coin decided it, blasts every
///     point and pays 5 gold for each.
/// Its timed sequences (the 0.15 s timer, the blasts 0.11 s after resolving, the coin sounds 0.1 s
/// apart) run on the game's sequence host, so they go on after the bullet is gone.
///
/// A blast: a copy of the point's blast template at the point (mass 100, 255 solver passes,
/// moving along the shot at 10 units a second, gone after two frames), and an impact of force
/// 100 and radius 20, free chunks included, at the first chunk along the shot from the point.

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/subscription.h"
#include "game/shooting/BlastingPointData.h"

namespace game {

class BulletMove : public engine::Cloneable<BulletMove, engine::Behaviour> {
 public:
  /// Gold paid for each blast point of a bonus-level shot.
  static constexpr int kGoldPerPoint = 5;

  /// The tag of the hit that decides the outcome.
  std::string hitTag;
  /// Blast points in the order the gun appended them.
  std::vector<BlastingPointData> _blastingPointDataList;
  /// Level kind: 0 normal, 1 bonus.
  int type = 0;
  /// Shot kind in a normal level: 0 or less plain, 1 or more super.
  int bulletType = 0;

  void AddBlastingPointData(BlastingPointData data);
  void ResetHitTag(std::string tag);

  /// The resolution; the arguments are not used. Runs at most once.
  void DestroyBullet(int tag, const std::any& data);

  /// Puts the shattered copy of the struck object of `point` in its place for 1 second: the
  /// template at `url`, or without one "Prefabs/Obstacle/Fractured/" + the struck object's name.
  /// Named `name` when given. With `callback`, the copy's detach callback becomes "ChunkDetach"
  /// of the GameManager's object. The pieces of an obstacle (or of its debris) take the obstacle
  /// colour; those of a coin keep the gold of their template. No coin flies to the counter for
  /// a shattering: one flies for each payment of gold. Returns the copy, or null (logged) when
  /// it could not be made.
  engine::Object* CreateFracturedCopy(const BlastingPointData& point,
                                      std::optional<std::string> url = std::nullopt,
                                      std::optional<std::string> name = std::nullopt,
                                      bool callback = false);

  std::string_view kindName() const override { return "BulletMove"; }

 protected:
  void onEnable() override;
  void onStart() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void Listen(bool on);
  /// Returns the gold paid.
  int ResolveBonus();
  void ResolvePlain();
  void ResolveSuper();
  void TraceResolution(int gold) const;

  /// NOTICE_DESTROY_BULLET, heard while enabled and not yet resolved.
  engine::ComponentSubscription _destroyNotice;
  bool _resolved = false;
};

}  // namespace game
