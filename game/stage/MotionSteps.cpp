/*
 * Turns uneven frame times into whole motion steps and shows objects between the last two of them.
 * Begin undoes the previous frame's blend, the caller's steps then move the objects, and End
 * records the result and blends again. The stored poses are the true motion; what stands in the
 * scene between frames is only for show.
 */
#include "game/stage/MotionSteps.h"

#include <algorithm>

namespace game {
void MotionSteps::Follow(engine::Object* obj) {
  if (!obj || _count >= MAX_OBJECTS) return;
  _followed[static_cast<std::size_t>(_count++)].obj = obj;
}

void MotionSteps::Take(Pose Followed::*into) {
  for (int i = 0; i < _count; ++i) {
    Followed& f = _followed[static_cast<std::size_t>(i)];
    if (const engine::Object* obj = f.obj.get())
      f.*into = {obj->localPosition(), obj->localRotation()};
  }
}

std::int64_t MotionSteps::Begin(float seconds) {
  if (!_started) {
    _started = true;
    Take(&Followed::last);
    // Both poses start equal, so a blend before two steps have run has valid ends.
    Take(&Followed::before);
  }
  _clock.Advance(seconds);
  const std::int64_t due = _clock.Begun();
  _stepsBefore = _stepsRun;
  // The objects still stand at a blended pose; stepping from there would lose part of the motion.
  if (due > _stepsRun)
    for (int i = 0; i < _count; ++i) {
      Followed& f = _followed[static_cast<std::size_t>(i)];
      if (engine::Object* obj = f.obj.get()) {
        obj->setLocalPosition(f.last.position);
        obj->setLocalRotation(f.last.rotation);
      }
    }
  return std::max(due, _stepsRun);
}

void MotionSteps::End() {
  // With no new step the objects hold a blend, which must not overwrite the exact pose.
  if (_stepsRun > _stepsBefore) Take(&Followed::last);
  // How far the time now lies from the step before the last one to the last one.
  const auto between = static_cast<float>(
      std::clamp(_clock.Elapsed() - static_cast<double>(_stepsRun - 1), 0.0, 1.0));
  // With 3 steps run and 2.25 elapsed, between is 0.25: a quarter of the way from step 2 to step
  // 3.
  for (int i = 0; i < _count; ++i) {
    Followed& f = _followed[static_cast<std::size_t>(i)];
    engine::Object* obj = f.obj.get();
    if (!obj) continue;
    if (between >= 1.0f) {
      obj->setLocalPosition(f.last.position);
      obj->setLocalRotation(f.last.rotation);
    } else {
      // Written so that an object that did not move in the last step stays exactly in place.
      obj->setLocalPosition(f.before.position + (f.last.position - f.before.position) * between);
      obj->setLocalRotation(f.before.rotation == f.last.rotation
                                ? f.last.rotation
                                : glm::slerp(f.before.rotation, f.last.rotation, between));
    }
  }
}

}  // namespace game
