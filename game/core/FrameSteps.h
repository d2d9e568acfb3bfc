#pragma once
/// Counts the 60 Hz frames that a stretch of game time holds, for what the game counts or moves
/// "per frame" (a tip's animation, the super shot's charge, the main HUD's start-up schedule, the
/// shop's pick highlight). Fed every frame's length, it gives one frame per 1/60 s of game time,
/// whatever the screen's refresh rate: two for a frame of 1/30 s, one every other frame at
/// 120 Hz. Frames are counted to the nearest, so a 60 Hz screen whose frames waver a little
/// around 1/60 s still counts exactly one a frame.

#include <cmath>
#include <cstdint>

namespace game {

class FrameSteps {
 public:
  /// The length of one counted frame, seconds.
  static constexpr double FRAME_SECONDS = 1.0 / 60.0;

  /// Adds `seconds` of game time (negative or not finite: none) and gives the number of 60 Hz
  /// frames that the game time reached since the last call.
  int Advance(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f) _frames += seconds / FRAME_SECONDS;
    const std::int64_t reached = std::llround(_frames);
    const std::int64_t due = reached - _counted;
    _counted = reached;
    return static_cast<int>(due);
  }
  /// Forgets the time counted so far.
  void Reset() { *this = FrameSteps(); }

 private:
  /// Game time advanced, in 60 Hz frames.
  double _frames = 0.0;
  std::int64_t _counted = 0;
};

}  // namespace game
