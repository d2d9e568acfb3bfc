/*
 * Animates object transforms by writing an eased value between a start and an end on every
 * advance, which the scene's animation phase calls. The public calls all go through add, which
 * ends a tween competing for the same property and fills a slot with the new one. Slots are reused
 * through a free list, and a generation number per slot tells a handle's tween from a later one in
 * the same place. Advance reads the start value when the delay is over, and on the last frame
 * frees the slot before it makes the completion call.
 */
#include "engine/tween/tween.h"

#include <tweeny/easing.h>

#include <cmath>
#include <memory>
#include <utility>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

// Clock sums of float frame lengths fall a hair short of round numbers; without this slack a
// 1 s tween at 0.1 s frames could end one frame late.
constexpr double kTimeSlack = 1e-6;

// Negative, infinite and NaN values all become 0 here, so the times stored in a slot are finite
// and a bad length simply ends the tween as soon as it starts.
float validSeconds(float seconds, const char* what, const Object& object) {
  if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
  log::warn("a tween of '{}' was given a {} of {} s; 0 s is used", object.name(), what, seconds);
  return 0.0f;
}

}  // namespace

// Running tweeny from 0 to 1 returns the curve itself, as InQuad at 0.5 gives 0.25. A value
// outside the enumerators falls through to the last line and is treated as linear.
float ease(Ease ease, float t) {
  using tweeny::easing;
  switch (ease) {
    case Ease::Linear:
      return easing::linear.run(t, 0.0f, 1.0f);
    case Ease::InQuad:
      return easing::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad:
      return easing::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad:
      return easing::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::InCubic:
      return easing::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::OutCubic:
      return easing::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCubic:
      return easing::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::InSine:
      return easing::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::OutSine:
      return easing::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine:
      return easing::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InBack:
      return easing::backIn.run(t, 0.0f, 1.0f);
    case Ease::OutBack:
      return easing::backOut.run(t, 0.0f, 1.0f);
    case Ease::OutBounce:
      return easing::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::OutElastic:
      return easing::elasticOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

bool TweenHandle::active() const {
  const Tweens* owner = _owner.get();
  return owner && owner->owns(_slot, _generation);
}

// The ownership check keeps a stale handle from ending a newer tween in the same slot, or from
// putting a free slot on the free list twice.
void TweenHandle::kill() {
  if (Tweens* owner = _owner.get(); owner && owner->owns(_slot, _generation)) owner->release(_slot);
}

// Public because make_shared constructs from outside the class; the private Key still keeps other
// code from calling it.
Tweens::Tweens(Scene& scene, Key) : _scene(scene) {}

Tweens& Tweens::of(Scene& scene) {
  // The scene's animation system owns its tweens, so they go with the scene; the list only
  // finds them again. A later scene at the same address finds an expired entry.
  static std::vector<std::pair<Scene*, std::weak_ptr<Tweens>>> known;
  // Expired entries must go before the search, which dereferences lock() without testing it.
  std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [owner, tweens] : known)
    if (owner == &scene) return *tweens.lock();
  auto made = std::make_shared<Tweens>(scene, Key{});
  scene.addSystem(Phase::Animation, [made](float) { made->advance(); });
  known.emplace_back(&scene, made);
  return *made;
}

TweenHandle Tweens::moveTo(Object& object, glm::vec3 worldTarget, float seconds,
                           TweenOptions options) {
  return add(object, Property::WorldPosition, seconds, std::move(options), worldTarget, {});
}

TweenHandle Tweens::moveLocalTo(Object& object, glm::vec3 localTarget, float seconds,
                                TweenOptions options) {
  return add(object, Property::LocalPosition, seconds, std::move(options), localTarget, {});
}

TweenHandle Tweens::rotateLocalTo(Object& object, glm::quat target, float seconds,
                                  TweenOptions options) {
  // Normalised because the dot product and slerp in advance work on unit quaternions.
  return add(object, Property::Rotation, seconds, std::move(options), {}, glm::normalize(target));
}

TweenHandle Tweens::scaleTo(Object& object, glm::vec3 target, float seconds, TweenOptions options) {
  return add(object, Property::Scale, seconds, std::move(options), target, {});
}

TweenHandle Tweens::add(Object& object, Property property, float seconds, TweenOptions&& options,
                        glm::vec3 toVector, glm::quat toRotation) {
  // World and local position count as one channel, since both move the same object: a moveLocalTo
  // replaces a running moveTo, while a scaleTo leaves it alone.
  auto channel = [](Property p) {
    return p == Property::WorldPosition ? Property::LocalPosition : p;
  };
  for (std::uint32_t i = 0; i < _slots.size(); ++i) {
    const Tween& t = _slots[i];
    if (t.live && channel(t.property) == channel(property) && t.object.get() == &object) release(i);
  }
  std::uint32_t slot = 0;
  if (_free.empty()) {
    slot = static_cast<std::uint32_t>(_slots.size());
    _slots.emplace_back();
  } else {
    slot = _free.back();
    _free.pop_back();
  }
  Tween& t = _slots[slot];
  t.object = Handle<Object>(object);
  t.property = property;
  t.ease = options.ease;
  t.live = true;
  // The from values may still be those of the slot's previous tween; this flag makes advance read
  // new ones before using them.
  t.started = false;
  t.startTime = _scene.clock().time + validSeconds(options.delay, "delay", object);
  t.seconds = validSeconds(seconds, "length", object);
  t.toVector = toVector;
  t.toRotation = toRotation;
  t.onComplete = std::move(options.onComplete);
  return TweenHandle(*this, slot, t.generation);
}

bool Tweens::owns(std::uint32_t slot, std::uint32_t generation) const {
  return slot < _slots.size() && _slots[slot].live && _slots[slot].generation == generation;
}

// Call it only on a live slot: a second release would list the slot twice, and two tweens would
// then share it. Raising the generation ends old handles, so after slot 3 goes from generation 4
// to 5, a handle holding (3, 4) reads inactive.
void Tweens::release(std::uint32_t slot) {
  Tween& t = _slots[slot];
  t.live = false;
  t.generation += 1;
  t.object = nullptr;
  t.onComplete = nullptr;
  _free.push_back(slot);
}

void Tweens::advance() {
  const double now = _scene.clock().time;
  // By index and re-read after every call out: completion calls may add or kill tweens.
  for (std::uint32_t i = 0; i < _slots.size(); ++i) {
    if (!_slots[i].live) continue;
    Tween& t = _slots[i];
    Object* object = t.object.get();
    if (!object) {
      release(i);
      continue;
    }
    if (now + kTimeSlack < t.startTime) continue;
    if (!t.started) {
      t.started = true;
      switch (t.property) {
        case Property::WorldPosition:
          t.fromVector = object->position();
          break;
        case Property::LocalPosition:
          t.fromVector = object->localPosition();
          break;
        case Property::Scale:
          t.fromVector = object->localScale();
          break;
        case Property::Rotation:
          t.fromRotation = object->localRotation();
          break;
      }
    }
    // Measured from the planned start, not from the first frame that saw it, so frame lengths do
    // not stretch a tween. With a start at 1.05, a length of 0.5 and a frame at 1.1, elapsed is
    // already 0.05, a tenth of the way in time.
    const double elapsed = now - t.startTime;
    const bool done = elapsed + kTimeSlack >= static_cast<double>(t.seconds);
    // A length of 0 counts as done, which keeps the division from being evaluated with a zero
    // divisor.
    const float along =
        done ? 1.0f : ease(t.ease, static_cast<float>(elapsed / static_cast<double>(t.seconds)));
    // Back and Elastic give shares outside 0..1, and mix then goes past the ends, which is how the
    // overshoot appears.
    const glm::vec3 vector = done ? t.toVector : glm::mix(t.fromVector, t.toVector, along);
    switch (t.property) {
      case Property::WorldPosition:
        object->setPosition(vector);
        break;
      case Property::LocalPosition:
        object->setLocalPosition(vector);
        break;
      case Property::Scale:
        object->setLocalScale(vector);
        break;
      case Property::Rotation: {
        // q and -q are the same rotation, and one of the two is the short way from the start.
        const glm::quat shortWay =
            glm::dot(t.fromRotation, t.toRotation) < 0.0f ? -t.toRotation : t.toRotation;
        object->setLocalRotation(done ? t.toRotation : glm::slerp(t.fromRotation, shortWay, along));
        break;
      }
    }
    if (!done) continue;
    // Taken out first because release clears it. Releasing before the call lets the callback start
    // a new tween on the same object, perhaps in this very slot, and t must not be used afterwards
    // since adding can reallocate _slots. A tween added to a later slot is still visited in this
    // pass, one in this or an earlier slot in the next.
    std::function<void()> onComplete = std::move(t.onComplete);
    release(i);
    if (onComplete) onComplete();
  }
}

}  // namespace engine
