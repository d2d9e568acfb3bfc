#include "game/camera/CamMove.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "game/core/Logger.h"

namespace game {
namespace {

float Clamp(float value, Range range) {
  // Not std::clamp: a scene may give min > max, which std::clamp does not allow.
  return std::min(std::max(value, range.min), range.max);
}

}  // namespace

void CamMove::onStart() {
  if (!target && !targetName.empty()) target = scene().find(targetName);
  if (!target) {
    Logger::LogError("CamMove on '{}': there is no target object '{}'; it stays off",
                     object().name(), targetName);
    setEnabled(false);
    return;
  }
  const glm::vec3 euler = object().eulerAngles();
  // eulerAngles() reads a pitch of -10 degrees as 350; the pitch range is centred on 0, so the
  // first drag would clamp 350 to the top of the range and flip the camera over.
  const float pitch = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
  targetAngles = _currentAngles = glm::vec2(pitch, euler.y);
  targetDistance = _currentDistance = glm::distance(object().position(), target->position());
}

void CamMove::onLateUpdate(float delta) {
  if (!target) return;
  const engine::Input& input = engine::currentInput();
  const std::span<const engine::Touch> touches = input.touches();
  if (touches.size() == 1) {
    if (touches[0].phase == engine::TouchPhase::Moved) {
      targetAngles.y += input.axis("Mouse X") * mouseSettings.pointerSensitivity;
      targetAngles.x = Clamp(
          targetAngles.x - input.axis("Mouse Y") * mouseSettings.pointerSensitivity, angleRange);
    }
    m_IsSingleFinger = true;
  } else if (touches.size() >= 2 && canScale) {
    Pinch(delta);
  } else {
    m_IsSingleFinger = true;
  }
  // A notch is a step, not a speed, so the frame's length does not scale it.
  if (canScale) targetDistance -= input.axis("Mouse ScrollWheel") * mouseSettings.wheelSensitivity;
  targetDistance = Clamp(targetDistance, distanceRange);

  const float follow = std::clamp(damper * delta, 0.0f, 1.0f);
  _currentAngles = glm::mix(_currentAngles, targetAngles, follow);
  _currentDistance = glm::mix(_currentDistance, targetDistance, follow);
  if (!canRotation_X) targetAngles.y = 0.0f;
  if (!canRotation_Y) targetAngles.x = 0.0f;

  const glm::quat rotation = engine::quatFromEuler(glm::vec3(_currentAngles, 0.0f));
  object().setRotation(rotation);
  object().setPosition(target->position() -
                       rotation * glm::vec3(0.0f, 0.0f, 1.0f) * _currentDistance);
}

void CamMove::Pinch(float delta) {
  const std::span<const engine::Touch> touches = engine::currentInput().touches();
  const engine::Touch& first = touches[0];
  const engine::Touch& second = touches[1];
  // Fresh positions also when the pair is other fingers than last time (a third finger was down
  // and one of the first two lifted): comparing against another pair's spread would jump.
  if (m_IsSingleFinger || first.fingerId != _oldFinger1 || second.fingerId != _oldFinger2) {
    oldPosition1 = first.position;
    oldPosition2 = second.position;
    _oldFinger1 = first.fingerId;
    _oldFinger2 = second.fingerId;
  }
  if (first.phase != engine::TouchPhase::Moved || second.phase != engine::TouchPhase::Moved) return;
  const float spread = glm::distance(first.position, second.position);
  const float oldSpread = glm::distance(oldPosition1, oldPosition2);
  targetDistance -= (spread - oldSpread) * delta * mouseSettings.wheelSensitivity;
  oldPosition1 = first.position;
  oldPosition2 = second.position;
  m_IsSingleFinger = false;
}

}  // namespace game
