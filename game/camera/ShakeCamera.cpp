#include "game/camera/ShakeCamera.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/object.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace game {
namespace {

int RoundHalfToEven(float value) {
  constexpr float kLargest = static_cast<float>(std::numeric_limits<int>::max() / 2);
  // nearbyint rounds in the current mode, which is to nearest, ties to even, unless changed.
  return static_cast<int>(std::nearbyint(std::min(value, kLargest)));
}

}  // namespace

void ShakeCamera::onEnable() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  _shakeNotice = bus.Subscribe(NoticeConfig::NOTICE_SHAKE_CAMERA,
                               NoticeDataListener(this, &ShakeCamera::OnNoticeShakeCamera));
  _strikeNotice = bus.Subscribe(NoticeConfig::NOTICE_HIT_THE_OBSTACLE,
                                NoticeDataListener(this, &ShakeCamera::OnNoticeShakeCamera));
}

void ShakeCamera::onDisable() {
  _shakeNotice.reset();
  _strikeNotice.reset();
  // A shake cut off half-way would leave the camera displaced for good.
  if (shake) {
    PutBack();
    shake = false;
  }
}

void ShakeCamera::OnNoticeShakeCamera(int, const std::any&) {
  // Taking the displaced pose of a running shake as the new start would leave the camera off
  // its place once the shakes end, so a notice during a shake starts it over instead.
  Restart();
}

void ShakeCamera::Restart() {
  if (shake) {
    PutBack();
  } else {
    startPosition = object().localPosition();
    startAngles = object().localEulerAngles();
  }
  Reset();
  shake = true;
}

void ShakeCamera::Reset() {
  currentTime = 0.0f;
  curCycle = 0;
  curPositonShake = positionShake;
  curAngleShake = angleShake;
  if (fCycleCount > 0.0f) cycleCount = RoundHalfToEven(fCycleCount);
}

void ShakeCamera::PutBack() {
  object().setLocalPosition(startPosition);
  object().setLocalEulerAngles(startAngles);
}

void ShakeCamera::onUpdate(float delta) {
  if (!shake) return;
  if (curCycle >= cycleCount) {
    if (autoDisable) PutBack();
    shake = false;
    return;
  }
  currentTime += delta;
  if (cycleTime <= 0.0f) {
    // Cycles of no length would never be counted off; the shake is over at once.
    curCycle = cycleCount;
    PutBack();
    return;
  }
  const bool moves = positionShake != glm::vec3(0.0f);
  const bool turns = angleShake != glm::vec3(0.0f);
  while (currentTime >= cycleTime) {
    ++curCycle;
    currentTime -= cycleTime;
    if (curCycle >= cycleCount) {
      PutBack();
      return;
    }
    if (!fixShake) {
      const float left = static_cast<float>(cycleCount - curCycle) / static_cast<float>(cycleCount);
      if (moves) curPositonShake = positionShake * left;
      if (turns) curAngleShake = angleShake * left;
    }
  }
  const float period = bothDir ? glm::two_pi<float>() : glm::pi<float>();
  const float s = std::sin(currentTime * period / cycleTime);
  if (moves) object().setLocalPosition(startPosition + curPositonShake * s);
  if (turns) object().setLocalEulerAngles(startAngles + curAngleShake * s);
}

}  // namespace game
