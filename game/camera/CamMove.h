#pragma once
/// A free-look camera that orbits a target object: a one-finger drag turns it around the target,
/// a two-finger pinch or the mouse wheel moves it nearer or farther, and both follow the fingers
/// through a damper. It reads touches and the wheel; the platform maps a one-finger drag to the
/// "Mouse X" and "Mouse Y" axes, which drive the turn, and the wheel to "Mouse ScrollWheel".
/// Nothing in the game calls it: a scene puts it on a camera.
///
/// Angles are (pitch, yaw) in degrees: pitch about the camera's x axis (positive looks down),
/// yaw about world y. The camera looks along its local +z, so at pitch 0 and yaw 0 it sits on
/// the target's −z side looking towards +z.
///
/// Template form (every member optional; "target" names a scene object found at start):
///   { "type": "CamMove", "target": "Gun", "canRotation_X": true, "canRotation_Y": true,
///     "canScale": true, "mouseSettings": { "mouseButtonID": 0, "pointerSensitivity": 10,
///     "wheelSensitivity": 10 }, "angleRange": [-90, 90], "distanceRange": [1, 10], "damper": 5 }

#include <glm/glm.hpp>

#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace game {

/// How the fingers drive the camera.
struct MouseSettings {
  /// Kept for scenes that set it; the camera follows touches whatever the button.
  int mouseButtonID = 0;
  /// Degrees per unit of "Mouse X" / "Mouse Y".
  float pointerSensitivity = 10.0f;
  /// The zoom factor: for a pinch, distance units per pixel of finger spread per second of
  /// frame; for the wheel, distance units per unit of "Mouse ScrollWheel" (a notch at the
  /// default 10 moves one unit, nearer when the wheel turns away from the player).
  float wheelSensitivity = 10.0f;
};

/// A closed interval.
struct Range {
  float min = 0.0f;
  float max = 0.0f;
};

class CamMove : public engine::Cloneable<CamMove, engine::Behaviour> {
 public:
  /// When false, the yaw target is reset to 0 every frame.
  bool canRotation_X = true;
  /// When false, the pitch target is reset to 0 every frame.
  bool canRotation_Y = true;
  /// Whether the pinch and wheel zoom work.
  bool canScale = true;
  /// The object orbited. When unset at start, the scene object named `targetName` is taken.
  engine::Handle<engine::Object> target;
  /// The name of the object to orbit, for scenes that cannot hold a reference.
  std::string targetName;
  MouseSettings mouseSettings;
  /// Limits of the pitch target, degrees.
  Range angleRange{-90.0f, 90.0f};
  /// Limits of the distance target, world units.
  Range distanceRange{1.0f, 10.0f};
  /// Smoothing rate per second: each frame moves min(1, damper × frame length) of the way.
  float damper = 5.0f;

  /// The (pitch, yaw) the camera moves toward, degrees.
  glm::vec2 targetAngles{0.0f};
  /// The distance the camera moves toward.
  float targetDistance = 0.0f;

  /// The smoothed (pitch, yaw), degrees.
  glm::vec2 CurrentAngles() const { return _currentAngles; }
  /// The smoothed distance from the target.
  float CurrentDistance() const { return _currentDistance; }

  std::string_view kindName() const override { return "CamMove"; }

 protected:
  void onStart() override;
  /// After every other frame handler, so the camera sees where everything ended up.
  void onLateUpdate(float delta) override;

 private:
  void Pinch(float delta);

  glm::vec2 _currentAngles{0.0f};
  float _currentDistance = 0.0f;
  /// The two finger positions of the last pinch frame, pixels.
  glm::vec2 oldPosition1{0.0f};
  glm::vec2 oldPosition2{0.0f};
  /// The finger ids those positions belong to.
  int _oldFinger1 = -1;
  int _oldFinger2 = -1;
  /// No pinch positions to compare against (no frame yet, or the last one had fewer than two
  /// fingers or the zoom off), so a pinch that starts now first takes fresh finger positions.
  bool m_IsSingleFinger = true;
};

}  // namespace game
