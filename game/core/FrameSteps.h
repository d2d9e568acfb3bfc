#pragma once
/// Counts the 60 Hz frames that a stretch of game time holds, for what the game counts or moves
/// "per frame" (the obstacles' motion steps, a tip's animation, the super shot's charge, the main
/// HUD's start-up schedule, the shop's pick highlight). Fed every frame's length, it gives one
/// frame per 1/60 s of game time, whatever the screen's refresh rate: two for a frame of 1/30 s,
/// one every other frame at 120 Hz. A frame counts once the game time has reached its start, so
/// what it does is never late; the time lies within the last frame begun.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace game {

class FrameSteps {
 public:
  /// The length of one counted frame, seconds.
  static constexpr float FRAME_SECONDS = 1.0f / 60.0f;

  /// Adds `seconds` of game time (negative or not finite: none) and gives the number of 60 Hz
  /// frames that began since the last call.
  int Advance(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f)
      _elapsed += static_cast<double>(seconds) / static_cast<double>(FRAME_SECONDS);
    // Frame lengths near 1/60 s add up to a hair more or less than a whole frame each; a frame
    // begins once the clock is within this of it, so 60 Hz frames make exactly one each.
    constexpr double kSlack = 1e-3;
    const std::int64_t begun =
        std::max(static_cast<std::int64_t>(std::ceil(_elapsed - kSlack)), _begun);
    const auto due = static_cast<int>(begun - _begun);
    _begun = begun;
    return due;
  }
  /// Game time advanced, in frames.
  double Elapsed() const { return _elapsed; }
  /// Frames begun so far.
  std::int64_t Begun() const { return _begun; }
  /// Forgets the time counted so far.
  void Reset() { *this = FrameSteps(); }

 private:
  double _elapsed = 0.0;
  std::int64_t _begun = 0;
};

}  // namespace game
