#pragma once
/// Shakes the object it sits on (a camera) in a decaying sine when NOTICE_SHAKE_CAMERA arrives
/// (the bullet posts it when a super shot has resolved its hits) and when NOTICE_HIT_THE_OBSTACLE
/// does (a plain shot stopped by an obstacle: the jolt of the failure, in the moment before the
/// fail card comes in). It listens only while enabled.
///
/// A shake is `cycleCount` cycles of `cycleTime` seconds. In each cycle the local position moves
/// by `positionShake` × s and the local Euler angles by `angleShake` × s, with s a sine over the
/// cycle (a full period when `bothDir`, else half of one); unless `fixShake`, the amplitude falls
/// by 1/`cycleCount` of its peak at each new cycle. When the last cycle completes, the object is
/// put back exactly where the shake found it.
///
/// Template form (every member optional):
///   { "type": "ShakeCamera", "positionShake": [0, 0.5, 0], "angleShake": [0, 0, 0],
///     "cycleTime": 0.2, "cycleCount": 6, "fixShake": false, "unscaleTime": false,
///     "bothDir": true, "fCycleCount": 0, "autoDisable": true }

#include <glm/glm.hpp>

#include <any>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/subscription.h"

namespace game {

class ShakeCamera : public engine::Cloneable<ShakeCamera, engine::Behaviour> {
 public:
  /// Peak displacement of the local position.
  glm::vec3 positionShake{0.0f};
  /// Peak change of the local Euler angles, degrees.
  glm::vec3 angleShake{0.0f};
  /// Length of one cycle, seconds. Zero or less ends a shake in its first frame.
  float cycleTime = 0.2f;
  /// Number of cycles.
  int cycleCount = 6;
  /// When true, the amplitude does not decay.
  bool fixShake = false;
  /// Count time in unscaled frame lengths. The engine's clock has no time scale, so the two
  /// agree; kept for scenes that set it.
  bool unscaleTime = false;
  /// A full sine period per cycle (both directions); false: half a period (one direction).
  bool bothDir = true;
  /// When positive, `cycleCount` is set from it at each start, rounded half to even.
  float fCycleCount = 0.0f;
  /// Whether the frame after the last cycle puts the object back at its start values (the last
  /// cycle has already done so; this matters only for a shake of no cycles).
  bool autoDisable = true;

  /// A shake is running.
  bool shake = false;
  /// Seconds into the current cycle.
  float currentTime = 0.0f;
  /// Cycles completed.
  int curCycle = 0;
  /// The current amplitudes.
  glm::vec3 curPositonShake{0.0f};
  glm::vec3 curAngleShake{0.0f};
  /// Local position and local Euler angles when the shake started.
  glm::vec3 startPosition{0.0f};
  glm::vec3 startAngles{0.0f};

  /// Listener of NOTICE_SHAKE_CAMERA and NOTICE_HIT_THE_OBSTACLE; tag and data are not read. Starts
  /// a shake, or starts the running one over from its own start values (so shakes that overlap
  /// never leave the camera displaced).
  void OnNoticeShakeCamera(int tag, const std::any& data);
  /// Starts a shake when none runs, otherwise starts the running one over from its start values.
  void Restart();

  std::string_view kindName() const override { return "ShakeCamera"; }

 protected:
  void onEnable() override;
  void onDisable() override;
  void onUpdate(float delta) override;

 private:
  /// Start values kept, amplitudes and counters reset, cycle count taken from fCycleCount.
  void Reset();
  void PutBack();
  /// NOTICE_SHAKE_CAMERA (a super shot's shake), heard while enabled.
  engine::ComponentSubscription _shakeNotice;
  /// NOTICE_HIT_THE_OBSTACLE (the jolt of a failed shot), heard while enabled.
  engine::ComponentSubscription _strikeNotice;
};

}  // namespace game
