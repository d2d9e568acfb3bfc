/*
 * Turns changes in a behaviour's state into awake, enable and disable callbacks, and hands its
 * timed sequences to the scene. _awoken keeps awake to one call, while _enableCalled pairs each
 * disable with an earlier enable.
 */
#include "engine/scene/component.h"

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

std::unique_ptr<Component> Component::clone() const {
  log::warn("a {} on '{}' cannot be copied and is left out of the copy", kindName(),
            hasObject() ? object().name() : std::string("?"));
  return nullptr;
}

void Behaviour::setEnabled(bool on) {
  if (_enabled == on) return;
  _enabled = on;
  if (on)
    wake();
  else
    sleep();
}

void Behaviour::wake() {
  if (_enableCalled || !isActiveAndEnabled()) return;
  // onAwake may destroy this behaviour, switch it off, or enable it through a nested wake, so the
  // handle and both conditions are checked again before onEnable.
  Handle<Behaviour> self(this);
  if (!_awoken) {
    _awoken = true;
    onAwake();
    if (!self || _enableCalled || !isActiveAndEnabled()) return;
  }
  _enableCalled = true;
  onEnable();
}

void Behaviour::sleep() {
  if (!_enableCalled) return;
  // Cleared before the callback, so a sleep triggered from inside onDisable returns at once.
  _enableCalled = false;
  onDisable();
}

bool Behaviour::isActiveAndEnabled() const {
  return _enabled && hasObject() && object().scene() && object().activeInHierarchy();
}

void Behaviour::startSequence(Sequence sequence) {
  Scene* host = hasObject() ? object().scene() : nullptr;
  if (!host) {
    log::error("a sequence was started on '{}', which is in no scene; it is dropped",
               hasObject() ? object().name() : std::string("?"));
    return;
  }
  host->sequences().start(std::move(sequence), lifeToken(), host->clock().time,
                          host->clock().frameCount);
}

Scene& Behaviour::scene() const {
  return *object().scene();
}

}  // namespace engine
