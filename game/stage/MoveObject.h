#pragma once
/// The motion of one obstacle of an obstacle pattern: straight legs that turn back at their end,
/// diagonal legs, straight runs for the four-leg loop, spins about a fixed axis and the swing of a
/// pendulum's pivot. The pattern calls one or two primitives per obstacle once per motion step,
/// a 60th of a second of game time (MotionSteps), so each call stands for one 60 Hz frame.
///
/// Units: positions and distances in scene units; speeds in units per second, scaled by the
/// step's length; rotations in degrees per call (per step).
/// Every leg speeds up over its first 0.3 units and slows over its last 0.3 units; a leg cut
/// short by a position bound stops without slowing. Translations are in world axes and bounds
/// are tested in local coordinates, which agree because the obstacle roots carry no rotation and
/// unit scale. x runs along the track, y is up, z runs across it.

#include <glm/glm.hpp>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/stage/MotionSteps.h"

namespace game {

class StrategyManager;

class MoveObject {
 public:
  /// The game time one call of a primitive stands for, seconds.
  static constexpr float STEP_SECONDS = MotionSteps::STEP_SECONDS;

  /// A motion with leg length `distance` (units), cruise speed `speed` (units per second) and the
  /// start position `originalPos` (local to the parent the obstacle is bound under). The first leg
  /// starts at once at the cruise speed. The spin step grows with the player's level: 2 degrees
  /// per step at levels 0–7, 3 at 8–15, 4 at 16–23, 5 from 24.
  MoveObject(float distance, float speed, glm::vec3 originalPos);

  /// Moves `obj` under the current obstacle root (keeping its world rotation and scale) at the
  /// start position.
  void setObjAndPos(engine::Object& obj, StrategyManager& _manager);
  /// Hangs `obj` under the pivot `who`, 2.5 units below the start position, and makes `who` the
  /// object that wave() swings; the spin step grows by `ro` degrees.
  void setObjAndPos2(engine::Object& obj, StrategyManager& _manager, engine::Object& who, float ro);

  /// The obstacle moved, or null once it is gone.
  engine::Object* getObj() const { return _obj.get(); }
  /// The pivot wave() swings, or null.
  engine::Object* getWho() const { return _who.get(); }
  /// Distance travelled in the current leg, units.
  float getAccudis() const { return accuDis; }
  /// Current speed, units per second.
  float getSpeed() const { return speed; }
  /// Distance left in the current leg, units; 0 once the leg is over.
  float getMoveDis() const { return moveDis; }
  /// Degrees turned per call by the spins and the pendulum.
  float getRotate() const { return rotate; }
  /// Seconds still to wait before allowGo() lets the obstacle move.
  float getStopTime() const { return stopTime; }
  bool getMoveRight() const { return moveRight; }
  bool getMoveDown() const { return moveDown; }

  /// MoveH's direction: true towards +z.
  void setMoveRight(bool right) { moveRight = right; }
  /// MoveV's and the tilt legs' direction: true downwards.
  void setMoveDown(bool down) { moveDown = down; }
  /// The wait before allowGo() answers true, in seconds (counted down by the steps).
  void setStopTime(float frames) { stopTime = frames; }
  /// Counts the wait down by one step's length; true once it is over (not on the call that
  /// ends it).
  bool allowGo();

  /// Phase of the four-leg loop.
  int MoveStep() const { return moveStep; }
  void MoveStep(int value) { moveStep = value; }
  void nextStep() { moveStep += 1; }
  /// Ends the current leg with a fresh ramp (between the phases of the four-leg loop).
  void resetMove();

  /// Leg along z in the direction moveRight, bounded to local z in [−1.5, 1.5].
  void MoveH();
  /// Leg along y in the direction moveDown, bounded to local y in [−1.5, 1.5].
  void MoveV();
  /// Diagonal leg along (0, −1, +1) while moving down, else (0, +1, −1); unbounded.
  void MoveLeftTilt();
  /// Diagonal leg along (0, −1, −1) while moving down, else (0, +1, +1); unbounded.
  void MoveRightTilt();
  /// Run along +x that never ends by itself.
  void MoveF();
  /// Run along −x that never ends by itself.
  void MoveB();
  /// Turns about the obstacle's own x axis by −rotate degrees.
  void MoveRotateSelfX();
  /// Turns about the obstacle's own x axis by +rotate degrees.
  void MoveRotateSelfX2();
  /// Turns about the obstacle's own z axis by +rotate degrees.
  void MoveRotateSelfY();
  /// Turns about the world's vertical axis, in place: −rotate degrees when `right`, else +rotate.
  void MoveRotateSelfZ(bool right);
  /// Swings the pivot one step about its own x axis, turning back once the x component of its
  /// world rotation passes ±0.4 (about 47 degrees to each side from unrotated).
  void wave();

 private:
  /// Which flag a leg turns and how it is bounded.
  enum class Leg { Horizontal, Vertical, LeftTilt, RightTilt };
  void MoveLeg(Leg leg);
  void MoveRun(float sign);
  void accelerate();

  engine::Handle<engine::Object> _obj;
  engine::Handle<engine::Object> _who;
  float _distance = 3.0f;
  float speed = 5.0f;
  glm::vec3 _originalPos{0.0f};
  int wTime = 0;
  bool moveRight = true;
  float moveDis = 0.0f;
  bool moveDown = true;
  float rotate = 2.0f;
  float originalSpeed = 0.0f;
  float accuDis = 0.0f;
  static constexpr float acceDis = 0.3f;
  int moveStep = 0;
  float stopTime = 0.1f;
  bool waveLeft = true;
};

/// The data of NOTICE_FLY_GOLD_IN_HUD: where the flying coin starts.
struct MoveGoldData {
  /// A screen point in pixels, origin at the bottom left (z as the projection gives it).
  glm::vec3 src{0.0f};
};

}  // namespace game
