/*
 * Checks how MoveObject steps an obstacle or a pendulum through a scene. The fixture supplies the
 * scene and sets the shared level, from which the spin step is worked out; a test then binds an
 * object, calls a primitive and reads the transform back. One call stands for a fixed slice of
 * game time, so expected distances are speed times that slice. A straight leg moves until its
 * length or a bound ends it, spends one call turning, then runs the other way.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/scene/scene.h"
#include "game/boot/GameManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/MoveObject.h"
#include "game/stage/StrategyManager.h"

using game::MoveObject;
using game::PlayerInfoManager;

namespace {

const glm::vec3 kLeft(0.0f, 0.0f, -1.5f);
/// The game time one call of a primitive stands for.
constexpr float kStep = MoveObject::STEP_SECONDS;

class Motion : public ::testing::Test {
 protected:
  void SetUp() override {
    game::GameContext::scene = &scene;
    PlayerInfoManager::GetInstance().Level(1);
    PlayerInfoManager::GetInstance().Step(1);
  }
  // Runs before the scene member is destroyed, so the shared state is reset while the scene it was
  // given still exists.
  void TearDown() override { game::ResetSharedState(); }
  engine::Object& Bind(MoveObject& motion) {
    engine::Object& obj = scene.createObject("obstacle");
    motion.setObjAndPos(obj, game::StrategyManager::GetInstance());
    return obj;
  }

  engine::Scene scene;
};

/// The angle between two rotations, degrees (precise for small angles, unlike acos of the dot).
float Degrees(glm::quat a, glm::quat b) {
  // The vector part of a unit quaternion has length sin(half the angle), the same for q and -q; 3
  // degrees give about 0.026. The min keeps rounding from pushing the argument of asin past 1,
  // which would give NaN.
  const glm::quat d = glm::conjugate(a) * b;
  return glm::degrees(2.0f * std::asin(std::min(1.0f, glm::length(glm::vec3(d.x, d.y, d.z)))));
}

TEST_F(Motion, AnObstacleIsBoundUnderTheStepsRootAtItsStartPosition) {
  MoveObject motion(3, 5, kLeft);
  engine::Object& obj = Bind(motion);
  ASSERT_NE(obj.parent(), nullptr);
  EXPECT_EQ(obj.parent()->name(), "Obstacle1");
  EXPECT_EQ(obj.localPosition(), kLeft);
  EXPECT_EQ(obj.position(), glm::vec3(45, 3, -6.5f));
}

TEST_F(Motion, TheFirstMoveIsAtCruiseSpeedAndTheNextIsRampedByTheDistanceCovered) {
  MoveObject motion(3, 5, kLeft);
  engine::Object& obj = Bind(motion);
  motion.MoveH();
  EXPECT_FLOAT_EQ(obj.localPosition().z, -1.5f + 5 * kStep);
  // The next call's speed is the cruise speed times the distance covered over 0.3: after 0.06
  // units it would be 5 * 0.06 / 0.3 = 1.
  const float ramped = 5 * (5 * kStep / 0.3f);
  EXPECT_NEAR(motion.getSpeed(), ramped, 1e-5f);
  motion.MoveH();
  EXPECT_NEAR(obj.localPosition().z, -1.5f + 5 * kStep + ramped * kStep, 1e-5f);
}

TEST_F(Motion, ALegStartingAgainstItsBoundEndsThenTurnsThenMovesBack) {
  MoveObject motion(3, 5, kLeft);
  engine::Object& obj = Bind(motion);
  motion.setMoveRight(false);
  motion.MoveH();
  EXPECT_EQ(obj.localPosition(), kLeft) << "the bound ends the leg without a move";
  EXPECT_EQ(motion.getMoveDis(), 0.0f);
  motion.MoveH();
  EXPECT_EQ(obj.localPosition(), kLeft) << "a turning call does not move";
  EXPECT_TRUE(motion.getMoveRight());
  // A turned leg starts at 0.2 because the ramp over a distance of zero would give speed 0, and
  // the leg could not begin.
  EXPECT_FLOAT_EQ(motion.getSpeed(), 0.2f);
  EXPECT_FLOAT_EQ(motion.getMoveDis(), 3.0f);
  motion.MoveH();
  EXPECT_FLOAT_EQ(obj.localPosition().z, -1.5f + 0.2f * kStep);
}

TEST_F(Motion, ALegLongerThanTheRoomBeforeTheBoundEndsAtTheBound) {
  MoveObject motion(5, 5, glm::vec3(0.0f));
  engine::Object& obj = Bind(motion);
  float furthest = 0.0f;
  // The limit of 200 calls keeps a leg that fails to turn from hanging the test.
  for (int i = 0; i < 200 && motion.getMoveRight(); ++i) {
    motion.MoveH();
    furthest = std::max(furthest, obj.localPosition().z);
  }
  ASSERT_FALSE(motion.getMoveRight()) << "the leg turned";
  EXPECT_GE(furthest, 1.5f);
  // The last move may carry the obstacle past 1.5, but by less than one step at cruise speed.
  EXPECT_LT(furthest, 1.5f + 5 * kStep) << "it stopped at the bound, not after 5 units";
}

TEST_F(Motion, ALegEndsWhenTheRampHasSlowedItAndTheNextLegRunsTheOtherWay) {
  MoveObject motion(1, 4, glm::vec3(0, 0.5f, 0));
  engine::Object& obj = Bind(motion);
  int calls = 0;
  while (motion.getMoveDis() > 0.0f && calls < 500) {
    motion.MoveV();
    ++calls;
  }
  const float travelled = 0.5f - obj.localPosition().y;
  EXPECT_GT(travelled, 0.99f);
  EXPECT_LE(travelled, 1.0f);
  EXPECT_GT(obj.localPosition().y, -1.5f) << "the length ended it, not the bound";
  motion.MoveV();
  EXPECT_FALSE(motion.getMoveDown());
  const float turnedAt = obj.localPosition().y;
  motion.MoveV();
  EXPECT_GT(obj.localPosition().y, turnedAt);
}

TEST_F(Motion, TiltLegsRunDiagonallyPastEveryBound) {
  struct Case {
    bool left;
    bool down;
    glm::vec3 direction;
  };
  // The left flag picks the primitive and so the line of travel: y and z change in opposite senses
  // for left, together for right. The down flag picks the way along that line.
  const Case cases[] = {{true, true, {0, -1, 1}},
                        {true, false, {0, 1, -1}},
                        {false, true, {0, -1, -1}},
                        {false, false, {0, 1, 1}}};
  for (const Case& c : cases) {
    MoveObject motion(3, 5, glm::vec3(0.0f));
    engine::Object& obj = Bind(motion);
    motion.setMoveDown(c.down);
    auto move = [&] { c.left ? motion.MoveLeftTilt() : motion.MoveRightTilt(); };
    move();
    EXPECT_NEAR(glm::distance(obj.localPosition(), c.direction * 5.0f * kStep), 0.0f, 1e-6f)
        << c.left << c.down;
    while (motion.getMoveDis() > 0.0f) move();
    // A budget of 3 carries y and z 3 units each, a path of about 4.24, well past the 1.5 that
    // ends a straight leg.
    EXPECT_NEAR(glm::distance(obj.localPosition(), c.direction * 3.0f), 0.0f, 0.01f)
        << "the budget falls by the step while the obstacle travels √2 times it";
  }
}

TEST_F(Motion, AllowGoWaitsOutItsStopTimeIncludingTheCallThatEndsIt) {
  MoveObject motion(3, 5, kLeft);
  motion.setStopTime(2 * kStep);
  EXPECT_FALSE(motion.allowGo());
  EXPECT_FALSE(motion.allowGo()) << "the call that uses the wait up is still refused";
  EXPECT_TRUE(motion.allowGo());
  EXPECT_TRUE(motion.allowGo());
}

TEST_F(Motion, TheSpinStepGrowsWithTheLevelAndWithThePendulumsExtra) {
  // The step is 2 + level / 8 in whole numbers, held at 5: level 23 gives 2 + 2 = 4, while level
  // 50 would give 8 and stays at 5.
  const std::pair<int, float> cases[] = {{0, 2},  {7, 2},  {8, 3},  {15, 3},
                                         {16, 4}, {23, 4}, {24, 5}, {50, 5}};
  for (auto [level, rotate] : cases) {
    PlayerInfoManager::GetInstance().Level(level);
    EXPECT_EQ(MoveObject(3, 5, kLeft).getRotate(), rotate) << level;
  }
  PlayerInfoManager::GetInstance().Level(10);
  MoveObject pendulum(5, 4, glm::vec3(0.0f));
  engine::Object& pivot = scene.createObject("pivot");
  pendulum.setObjAndPos2(scene.createObject("bob"), game::StrategyManager::GetInstance(), pivot,
                         1.0f);
  EXPECT_EQ(pendulum.getRotate(), 4.0f);
}

TEST_F(Motion, SpinsTurnAboutTheirOwnAxesOrTheWorldsVerticalInPlace) {
  PlayerInfoManager::GetInstance().Level(8);
  const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
  auto turn = [](float degrees, glm::vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
  };
  struct Case {
    void (*spin)(MoveObject&);
    glm::quat expected;
  };
  // Level 8 makes the step 3 degrees. A turn multiplied on the right acts about the object's own
  // axis, one on the left about the world's; the starting tilt of 30 degrees about x makes the two
  // differ for y and z.
  const Case cases[] = {
      {[](MoveObject& m) { m.MoveRotateSelfX(); }, start * turn(-3, {1, 0, 0})},
      {[](MoveObject& m) { m.MoveRotateSelfX2(); }, start * turn(3, {1, 0, 0})},
      {[](MoveObject& m) { m.MoveRotateSelfY(); }, start * turn(3, {0, 0, 1})},
      {[](MoveObject& m) { m.MoveRotateSelfZ(true); }, turn(-3, {0, 1, 0}) * start},
      {[](MoveObject& m) { m.MoveRotateSelfZ(false); }, turn(3, {0, 1, 0}) * start},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Placed off the origin so that a spin which also orbited the object would show as a changed
    // position.
    MoveObject motion(3, 5, glm::vec3(0, 0, 1));
    engine::Object& obj = Bind(motion);
    obj.setLocalRotation(start);
    cases[i].spin(motion);
    EXPECT_LT(Degrees(obj.localRotation(), cases[i].expected), 0.01f) << i;
    EXPECT_EQ(obj.localPosition(), glm::vec3(0, 0, 1)) << i;
  }
}

TEST_F(Motion, APendulumSwingsAbout47DegreesEachWayWithItsBobHangingBelow) {
  game::Logger::IsLog = false;  // every swing to the left writes a debug line
  MoveObject motion(5, 4, glm::vec3(0.0f));
  engine::Object& pivot = scene.createObject("pivot");
  pivot.setPosition(glm::vec3(0, 5, 0));
  engine::Object& bob = scene.createObject("bob");
  motion.setObjAndPos2(bob, game::StrategyManager::GetInstance(), pivot, 0.0f);
  EXPECT_EQ(bob.localPosition(), glm::vec3(0, -2.5f, 0));
  float low = 0.0f;
  float high = 0.0f;
  for (int i = 0; i < 300; ++i) {
    motion.wave();
    // For a turn about x alone this component is sin(half the angle): 0.4 is about 47.2 degrees
    // and 0.41 about 48.4, so the swing must turn back between them.
    low = std::min(low, pivot.rotation().x);
    high = std::max(high, pivot.rotation().x);
    ASSERT_NEAR(glm::distance(bob.position(), pivot.position()), 2.5f, 1e-4f);
  }
  // One 2-degree step moves the x component by under 0.01.
  EXPECT_LT(low, -0.4f);
  EXPECT_GT(low, -0.41f);
  EXPECT_GT(high, 0.4f);
  EXPECT_LT(high, 0.41f);
}

}  // namespace
