/*
 * Moves one obstacle by small fixed steps, with the state of its current leg kept between calls. A
 * leg primitive adds to accuDis, derives the next speed from it and uses up moveDis; when moveDis
 * reaches 0 the following call turns the leg round instead of moving. Runs share the speed ramp
 * but ignore moveDis, so their caller must end them through resetMove. Spins and the swing use
 * only rotate. The object must be bound before a primitive has any effect, and a destroyed one
 * turns the calls into no-ops.
 */
#include "game/stage/MoveObject.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "game/core/Logger.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {

constexpr float kBound = 1.5f;
constexpr float kTurnSpeed = 0.2f;
const glm::vec3 kAxisX(1.0f, 0.0f, 0.0f);
const glm::vec3 kAxisY(0.0f, 1.0f, 0.0f);
const glm::vec3 kAxisZ(0.0f, 0.0f, 1.0f);

float Lerp(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

glm::quat Degrees(float degrees, glm::vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), axis);
}

// The turn is multiplied on the right, which makes the axis the object's own.
void TurnLocal(engine::Object& obj, float degrees, glm::vec3 axis) {
  obj.setLocalRotation(obj.localRotation() * Degrees(degrees, axis));
}

}  // namespace

MoveObject::MoveObject(float distance, float speed_, glm::vec3 originalPos)
    : _distance(distance),
      speed(speed_),
      _originalPos(originalPos),
      moveDis(distance),
      originalSpeed(speed_) {
  const int level = PlayerInfoManager::GetInstance().Level();
  rotate = level < 24 ? static_cast<float>(level / 8 + 2) : 5.0f;
}

// The parent is set first because the start position is local to it; reparenting afterwards would
// change the local position to keep the world one.
void MoveObject::setObjAndPos(engine::Object& obj, StrategyManager& _manager) {
  _obj = &obj;
  if (engine::Object* root = _manager.obstacleRoot()) obj.setParent(root, true);
  obj.setLocalPosition(_originalPos);
}

void MoveObject::setObjAndPos2(engine::Object& obj, StrategyManager&, engine::Object& who,
                               float ro) {
  _obj = &obj;
  obj.setParent(&who, true);
  obj.setLocalPosition(_originalPos + glm::vec3(0.0f, -2.5f, 0.0f));
  _who = &who;
  rotate += ro;
}

// A wait of 0.02 s refuses two calls: 0.02 falls to about 0.003, then below 0, and the third call
// passes.
bool MoveObject::allowGo() {
  if (stopTime > 0.0f) {
    stopTime -= STEP_SECONDS;
    return false;
  }
  return true;
}

// The zero moveDis makes a following leg flip its direction before it moves, while a run starts
// straight away at kTurnSpeed.
void MoveObject::resetMove() {
  wTime = 0;
  moveDis = 0.0f;
  accuDis = 0.0f;
  speed = kTurnSpeed;
}

void MoveObject::accelerate() {
  const float rem = _distance - accuDis;
  if (rem <= acceDis) {
    speed = Lerp(0.0f, originalSpeed, rem / acceDis);
    // Speed shrinks along with the remaining distance and would creep towards the end without
    // arriving, so the leg is cut off here.
    if (static_cast<double>(speed) <= 0.1) moveDis = 0.0f;
  } else {
    speed = Lerp(0.0f, originalSpeed, 1.0f - (acceDis - accuDis) / acceDis);
  }
}

void MoveObject::MoveLeg(Leg leg) {
  engine::Object* obj = _obj.get();
  if (!obj) return;
  if (moveDis == 0.0f) {
    const int before = wTime;
    wTime += 1;
    if (before != 0) return;
    wTime = 0;
    accuDis = 0.0f;
    // The ramp is proportional to accuDis, so a start at speed 0 would stay at 0 forever.
    speed = kTurnSpeed;
    moveDis = _distance;
    if (leg == Leg::Horizontal)
      moveRight = !moveRight;
    else
      moveDown = !moveDown;
    if (leg == Leg::RightTilt) Logger::LogFormat("moveDis={}", moveDis);
    return;
  }

  // The step uses the speed from the previous call; accelerate() only prepares the next one.
  const float step = speed * STEP_SECONDS;
  accuDis += step;
  accelerate();

  glm::vec3 direction(0.0f);
  const glm::vec3 local = obj->localPosition();
  switch (leg) {
    case Leg::Horizontal:
      // The direction is part of the test so that an obstacle slightly past the bound can move
      // back after turning.
      if ((moveRight && local.z >= kBound) || (!moveRight && local.z <= -kBound)) {
        moveDis = 0.0f;
        return;
      }
      direction = {0.0f, 0.0f, moveRight ? 1.0f : -1.0f};
      break;
    case Leg::Vertical:
      if ((moveDown && local.y <= -kBound) || (!moveDown && local.y >= kBound)) {
        moveDis = 0.0f;
        return;
      }
      direction = {0.0f, moveDown ? -1.0f : 1.0f, 0.0f};
      break;
    // The diagonals are not normalised: they travel √2 × step while the leg's budget falls by
    // step.
    case Leg::LeftTilt:
      direction = moveDown ? glm::vec3(0.0f, -1.0f, 1.0f) : glm::vec3(0.0f, 1.0f, -1.0f);
      break;
    case Leg::RightTilt:
      direction = moveDown ? glm::vec3(0.0f, -1.0f, -1.0f) : glm::vec3(0.0f, 1.0f, 1.0f);
      break;
  }
  obj->translate(direction * step);
  moveDis = std::max(moveDis - step, 0.0f);
}

void MoveObject::MoveH() {
  MoveLeg(Leg::Horizontal);
}
void MoveObject::MoveV() {
  MoveLeg(Leg::Vertical);
}
void MoveObject::MoveLeftTilt() {
  MoveLeg(Leg::LeftTilt);
}
void MoveObject::MoveRightTilt() {
  MoveLeg(Leg::RightTilt);
}

void MoveObject::MoveRun(float sign) {
  engine::Object* obj = _obj.get();
  if (!obj) return;
  const float step = speed * STEP_SECONDS;
  accuDis += step;
  accelerate();
  obj->translate(glm::vec3(sign * step, 0.0f, 0.0f));
}

void MoveObject::MoveF() {
  MoveRun(1.0f);
}
void MoveObject::MoveB() {
  MoveRun(-1.0f);
}

void MoveObject::MoveRotateSelfX() {
  if (engine::Object* obj = _obj.get()) TurnLocal(*obj, -rotate, kAxisX);
}
void MoveObject::MoveRotateSelfX2() {
  if (engine::Object* obj = _obj.get()) TurnLocal(*obj, rotate, kAxisX);
}
void MoveObject::MoveRotateSelfY() {
  if (engine::Object* obj = _obj.get()) TurnLocal(*obj, rotate, kAxisZ);
}
void MoveObject::MoveRotateSelfZ(bool right) {
  // Multiplying on the left turns about the world axis, whatever the object's own tilt.
  if (engine::Object* obj = _obj.get())
    obj->setRotation(Degrees(right ? -rotate : rotate, kAxisY) * obj->rotation());
}

void MoveObject::wave() {
  engine::Object* who = _who.get();
  if (!who) return;
  // Each direction tests only its far side, so an overshoot past one limit does not flip the swing
  // again on the way back.
  if (waveLeft) {
    TurnLocal(*who, -rotate, kAxisX);
    const glm::quat world = who->rotation();
    Logger::LogFormat("({:.3f}, {:.3f}, {:.3f}, {:.3f})", world.x, world.y, world.z, world.w);
    if (world.x < -0.4f) waveLeft = false;
  } else {
    TurnLocal(*who, rotate, kAxisX);
    if (who->rotation().x > 0.4f) waveLeft = true;
  }
}

}  // namespace game
