#pragma once
/// Small behaviours that shooting and the templates attach to objects: DestroyByTime removes
/// short-lived objects (bullets, shattered copies, blast bodies, flying coins), FollowTarget keeps
/// an object beside the gun, Push and Wait log their contacts for debugging.

#include <glm/glm.hpp>

#include <string_view>

#include "engine/physics/physics.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace game {

/// Removes its object after a time, or after a number of frame updates.
class DestroyByTime : public engine::Cloneable<DestroyByTime, engine::Behaviour> {
 public:
  /// Seconds until removal, counted from the start; 0.2 when added.
  float lifetime = 0.2f;
  /// Frame updates left in frame mode.
  int frameNum = 0;
  /// Frame mode: the object goes on the frame update that takes frameNum below 0.
  bool isFrame = false;

  /// Removes the object `lifetime` seconds from now (the start's own removal stays scheduled;
  /// the earlier one wins) and leaves frame mode.
  void ResetLifetime(float lifetime);
  /// Frame mode with `frame` frame updates to go.
  void ResetFrame(int frame);

  std::string_view kindName() const override { return "DestroyByTime"; }

 protected:
  void onStart() override;
  void onUpdate(float delta) override;
};

/// Keeps its object at (3, 2, 0) from the object tagged "Gun", every physics step.
class FollowTarget : public engine::Cloneable<FollowTarget, engine::Behaviour> {
 public:
  /// The object followed; looked up again whenever it is gone.
  engine::Handle<engine::Object> target;

  std::string_view kindName() const override { return "FollowTarget"; }

 protected:
  void onStart() override;
  void onFixedUpdate(float step) override;

 private:
  bool _warned = false;
};

/// Moves its object along +z at 10 units a second once Space has been pressed; logs contacts.
class Push : public engine::Cloneable<Push, engine::Behaviour>, public engine::ContactListener {
 public:
  bool isMove = false;

  std::string_view kindName() const override { return "Push"; }

 protected:
  void onUpdate(float delta) override;
  void onCollisionEnter(const engine::Collision& collision) override;
  void onTriggerEnter(engine::Collider& other) override;
};

/// Logs its contacts and does nothing else.
class Wait : public engine::Cloneable<Wait, engine::Behaviour>, public engine::ContactListener {
 public:
  std::string_view kindName() const override { return "Wait"; }

 protected:
  void onCollisionEnter(const engine::Collision& collision) override;
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
