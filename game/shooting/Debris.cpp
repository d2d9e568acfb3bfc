/*
 * Gives short-lived objects their removal and holds a few small movement and contact behaviours.
 * DestroyByTime schedules removal through the scene when it starts or is reset, and in frame mode
 * also counts updates, so whichever comes first ends the object. FollowTarget keeps a handle to
 * the gun and finds it again when it is lost.
 */
#include "game/shooting/Debris.h"

#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/Logger.h"
#include "game/core/SystemConfig.h"

namespace game {
namespace {

const glm::vec3 kBesideTheGun(3.0f, 2.0f, 0.0f);

void removeLater(engine::Object& object, float seconds) {
  if (engine::Scene* scene = object.scene()) scene->destroy(object, seconds);
}

}  // namespace

// --- DestroyByTime ---

void DestroyByTime::ResetLifetime(float seconds) {
  lifetime = seconds;
  isFrame = false;
  removeLater(object(), seconds);
}

void DestroyByTime::ResetFrame(int frame) {
  frameNum = frame;
  isFrame = true;
}

void DestroyByTime::onStart() {
  // Also scheduled in frame mode, so `lifetime` still limits an object whose frame count has not
  // run out.
  removeLater(object(), lifetime);
}

void DestroyByTime::onUpdate(float) {
  if (!isFrame) return;
  frameNum -= 1;
  // A count of 0 still survives this update, so N allows N more updates and the next one removes
  // the object.
  if (frameNum >= 0) return;
  object().setActive(false);
  removeLater(object(), 0.0f);
}

// --- FollowTarget ---

void FollowTarget::onStart() {
  target = scene().findWithTag(TagsConfig::TAG_GUN);
}

void FollowTarget::onFixedUpdate(float) {
  if (!target) target = scene().findWithTag(TagsConfig::TAG_GUN);
  if (!target) {
    if (!_warned)
      Logger::LogWarning("'{}' follows the gun, but nothing is tagged \"{}\"; it stays",
                         object().name(), TagsConfig::TAG_GUN);
    // Limits the warning to one per loss; finding the gun again rearms it.
    _warned = true;
    return;
  }
  _warned = false;
  object().setPosition(target->position() + kBesideTheGun);
}

// --- Push and Wait ---

void Push::onUpdate(float delta) {
  // Latches: movement continues after the key is released.
  if (engine::currentInput().keyDown(engine::Key::Space)) isMove = true;
  if (isMove) object().translate(glm::vec3(0.0f, 0.0f, 10.0f * delta));
}

void Push::onCollisionEnter(const engine::Collision&) {
  engine::log::info("=== Push OnCollisionEnter");
}
void Push::onTriggerEnter(engine::Collider&) {
  engine::log::info("=== Push OnTriggerEnter");
}

void Wait::onCollisionEnter(const engine::Collision&) {
  engine::log::info("=== Wait OnCollisionEnter");
}
void Wait::onTriggerEnter(engine::Collider&) {
  engine::log::info("=== Wait OnTriggerEnter");
}

}  // namespace game
