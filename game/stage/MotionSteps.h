#pragma once
/// The clock of an obstacle pattern's motion. The obstacles move in whole steps of a 60th of a
/// second of game time, whatever the frame rate: a frame of 1/30 s makes two steps, a frame of
/// 1/120 s makes one step every other frame. So every obstacle stands where it stands at 60 Hz
/// after any stretch of game time, spins, swings, speed ramps and turns included. Between two
/// steps the objects are shown part way from the earlier step's pose to the later one, so
/// motion stays smooth on a faster screen; the steps themselves always run from the later
/// step's exact pose.
///
/// The motion runs at most one step ahead of the game time: the step that began in the frame
/// runs in that frame, and what the frame shows lies between it and the one before.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/core/FrameSteps.h"

namespace game {

class MotionSteps {
 public:
  /// The length of one motion step, seconds.
  static constexpr float STEP_SECONDS = FrameSteps::FRAME_SECONDS;
  /// The most objects one clock follows.
  static constexpr int MAX_OBJECTS = 20;

  /// Follows `obj` (its local position and rotation); null and objects past MAX_OBJECTS are
  /// ignored. Its pose is taken when the first frame advances the clock.
  void Follow(engine::Object* obj);
  /// Advances the motion by `seconds` of game time: runs `step()` once for every motion step
  /// that began by now, then shows the followed objects between the last two steps' poses.
  template <class Step>
  void Advance(float seconds, Step&& step) {
    const std::int64_t due = Begin(seconds);
    for (; _stepsRun < due; ++_stepsRun) {
      if (_stepsRun + 1 == due) Take(&Followed::before);
      step();
    }
    End();
  }

 private:
  struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Followed {
    engine::Handle<engine::Object> obj;
    /// After the step before the last one, and after the last one.
    Pose before;
    Pose last;
  };
  /// Adds `seconds` to the clock and gives the number of steps begun by now; when a step is due,
  /// puts the followed objects back at the last step's pose for it to start from.
  std::int64_t Begin(float seconds);
  /// Takes the new last pose after steps have run, and shows the blend for the time now.
  void End();
  void Take(Pose Followed::*into);

  std::array<Followed, MAX_OBJECTS> _followed;
  int _count = 0;
  bool _started = false;
  /// Game time advanced, in steps.
  FrameSteps _clock;
  std::int64_t _stepsRun = 0;
  /// Steps run by the last Begin's call, before it.
  std::int64_t _stepsBefore = 0;
};

}  // namespace game
