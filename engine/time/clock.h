#pragma once
/// The game clock.

#include <cstdint>

namespace engine {

/// Game time as the frame loop keeps it. All values in seconds.
struct Clock {
  /// Game seconds so far: the sum of every frame's deltaTime, the current frame's included (each
  /// frame adds its own before anything in it runs).
  double time = 0.0;
  /// Length of the current frame, after the cut to maximumDeltaTime.
  float deltaTime = 0.0f;
  /// Length of one physics step.
  float fixedDeltaTime = 0.02f;
  /// Game seconds covered by the physics steps so far.
  double fixedTime = 0.0;
  /// Longest frame the loop accepts; longer frames are cut to it so physics does not spiral.
  float maximumDeltaTime = 1.0f / 3.0f;
  /// Frames begun so far (the first frame is 1).
  std::uint64_t frameCount = 0;
};

}  // namespace engine
