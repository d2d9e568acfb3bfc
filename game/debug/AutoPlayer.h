#pragma once
/// A player for unattended runs (`--autoplay`; with `--headless` it plays the whole game).
///
/// Each frame in which the main HUD would take a shot, it looks down the shot line (the ray from
/// the scene object "Camera" along −x) and taps the HUD's shoot button when the line is clear:
///   - in a normal level, the first thing the shot would stop at is the target, and no obstacle
///     comes within CLEARANCE of the line before it (rays on a ring of that radius around the
///     line, as long as the way to the target);
///   - in a bonus level, the first thing on the line is a coin, whose breaking moves the level on.
/// When a screen with a button "tick_img" is open on the UI layer (the fail, first-fail, success
/// and bonus-complete screens), it taps that button after READ_SECONDS, as a player reading the
/// screen would: revive, restart or go on. Taps go through the event system by the button's path
/// of names, as a finger (or the script's `tap`) would. Once the all-done screen is open it stops.
///
/// Every tap is logged and, on a traced run, written as one "autoplay" line; a shot line blocked
/// for BLOCKED_SECONDS is logged once per step. A tap that something else took (an advert over
/// the screen) is tried again every READ_SECONDS and noted once until one lands.

#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {
class Scene;
}

namespace game {

/// What the autoplayer sees down the shot line.
struct ShotLineView {
  /// Whether a tap now would be a shot it wants.
  bool clear = false;
  /// Why not: "no camera", "no target", "obstacle", "obstacle within clearance", "no coin".
  std::string blockedBy;
  /// Distance from the camera to what the shot would strike first (target or coin); 0 when none.
  float distance = 0.0f;
};

class AutoPlayer : public engine::Behaviour {
 public:
  /// World units no obstacle may come to the shot line. The tightest patterns leave less than a
  /// tenth of a unit beside it for good (every shot there is a near miss), so the margin only
  /// keeps shots off an obstacle's edge.
  static constexpr float CLEARANCE = 0.05f;
  /// Rays on the ring of CLEARANCE around the shot line.
  static constexpr int RING_RAYS = 8;
  /// Game seconds a result screen is looked at before its button is tapped.
  static constexpr float READ_SECONDS = 0.8f;
  /// Game seconds of a blocked line after which the wait is logged (once per step).
  static constexpr float BLOCKED_SECONDS = 10.0f;

  /// The shot line of `scene` now; `bonus` asks for the rule of a bonus level.
  static ShotLineView LookDownShotLine(engine::Scene& scene, bool bonus);

  std::string_view kindName() const override { return "AutoPlayer"; }

 protected:
  void onUpdate(float delta) override;

 private:
  /// Taps the "tick_img" of an open result screen once it has been read; true while one is open.
  bool AnswerResultScreen(double now);
  void Shoot(double now);
  /// Taps the object at `path` and logs and traces it as `name`.
  void Tap(std::string_view name, const std::string& path);

  /// The result screen being read (its id) and when its button is tapped.
  int _reading = 0;
  double _tapAt = 0.0;
  /// Since when the HUD would have taken a shot the line did not allow; negative while none.
  double _waitingSince = -1.0;
  bool _waitLogged = false;
  /// The all-done screen has been seen.
  bool _done = false;
  /// Game time before which nothing is tapped, after a tap that did not land.
  double _retryAt = 0.0;
  /// The last tap did not land (and was noted).
  bool _missing = false;
};

}  // namespace game
