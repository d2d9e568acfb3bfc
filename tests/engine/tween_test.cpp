/*
 * Drives tweens by ticking a Scene in fixed steps and compares objects, handles and callbacks with
 * values worked out by hand. Each test makes its own Scene, gets the scene's Tweens from
 * Tweens::of(), starts tweens on objects and then calls run(), which is what moves time on. Checks
 * fall between runs, so the frame on which something happens is part of what is tested.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {

// Ten frames make one second, so a 1.0f tween ends on frame 10 and a 0.5f one on frame 5.
constexpr float kFrame = 0.1f;

void run(Scene& scene, int frames) {
  for (int i = 0; i < frames; ++i) scene.tick(kFrame);
}

// The heading of the object's +z in degrees about +y, in -180..180.
float yawDegrees(glm::quat q) {
  // Passing x first makes +z heading 0 and +x heading 90; a turn of 350 degrees reads as -10.
  const glm::vec3 forward = q * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(forward.x, forward.z));
}

TEST(Tweens, ReachExactlyTheirEndValuesOnTheLastFrameAndThenCallBack) {
  Scene scene;
  Object& box = scene.createObject("box");
  box.setLocalPosition({1, 2, 3});
  int completions = 0;
  auto& tweens = Tweens::of(scene);
  // These end values have no exact float form, and start + (end - start) may round to a neighbour.
  // The exact comparison below therefore needs the target itself to be written on the last frame.
  tweens.moveLocalTo(box, {0.3f, -7.1f, 2.9f}, 1.0f, {.onComplete = [&] { ++completions; }});
  tweens.scaleTo(box, {0.7f, 0.7f, 0.7f}, 0.5f, {.ease = Ease::OutBack});

  run(scene, 9);
  EXPECT_NE(box.localPosition(), glm::vec3(0.3f, -7.1f, 2.9f));
  EXPECT_EQ(box.localScale(), glm::vec3(0.7f));
  EXPECT_EQ(completions, 0);
  run(scene, 1);
  EXPECT_EQ(box.localPosition(), glm::vec3(0.3f, -7.1f, 2.9f));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST(Tweens, FollowTheirEasingFromTheValueAtTheStart) {
  struct Case {
    Ease ease;
    float halfway;
  };
  // Halfway over 10 units: OutQuad gives 1 - 0.5² = 0.75, so 7.5; InQuad gives 0.5² = 0.25, so
  // 2.5; InOutCubic is symmetric and gives 5.
  for (const Case& c : {Case{Ease::Linear, 5.0f}, Case{Ease::OutQuad, 7.5f},
                        Case{Ease::InQuad, 2.5f}, Case{Ease::InOutCubic, 5.0f}}) {
    Scene scene;
    Object& box = scene.createObject("box");
    Tweens::of(scene).moveLocalTo(box, {10, 0, 0}, 1.0f, {.ease = c.ease});
    run(scene, 5);
    EXPECT_NEAR(box.localPosition().x, c.halfway, 1e-4f) << static_cast<int>(c.ease);
  }
}

TEST(Tweens, WaitForTheirDelayAndStartFromWhereTheObjectIsThen) {
  Scene scene;
  Object& box = scene.createObject("box");
  Tweens::of(scene).moveLocalTo(box, {10, 0, 0}, 1.0f, {.ease = Ease::Linear, .delay = 0.5f});
  run(scene, 3);
  // The box moves while the delay still runs. After the delay the tween goes from 4 to 10, so half
  // its time gives 7; a start taken at creation would give 5.
  box.setLocalPosition({4, 0, 0});
  run(scene, 2);
  EXPECT_EQ(box.localPosition().x, 4.0f);
  run(scene, 5);
  EXPECT_NEAR(box.localPosition().x, 7.0f, 1e-4f);
}

TEST(Tweens, MoveToAWorldTargetUnderAMovedParent) {
  Scene scene;
  Object& parent = scene.createObject("parent");
  parent.setLocalPosition({5, 0, 0});
  parent.setLocalScale(glm::vec3(2.0f));
  Object& child = scene.createObject("child", &parent);
  Tweens::of(scene).moveTo(child, {0, 1, 0}, 0.3f);
  run(scene, 3);
  EXPECT_NEAR(glm::distance(child.position(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  // The world target is turned into the parent's space: (0 - 5) / 2 = -2.5 and 1 / 2 = 0.5.
  EXPECT_NEAR(glm::distance(child.localPosition(), glm::vec3(-2.5f, 0.5f, 0)), 0.0f, 1e-5f);
}

TEST(Tweens, TurnTheShortWayRoundThroughZero) {
  Scene scene;
  Object& turret = scene.createObject("turret");
  turret.setLocalEulerAngles({0, 350, 0});
  Tweens::of(scene).rotateLocalTo(turret, quatFromEuler({0, 10, 0}), 1.0f, {.ease = Ease::Linear});
  for (int frame = 1; frame <= 10; ++frame) {
    run(scene, 1);
    // From 350, which is -10, to 10 is 20 degrees in ten frames, 2 a frame; the long way would be
    // 34 a frame backwards.
    EXPECT_NEAR(yawDegrees(turret.localRotation()), -10.0f + 2.0f * static_cast<float>(frame),
                1e-3f)
        << frame;
  }
  // q and -q are the same rotation, so a dot of +1 also asks for the sign of the target.
  EXPECT_NEAR(glm::dot(turret.localRotation(), quatFromEuler({0, 10, 0})), 1.0f, 1e-6f);
}

TEST(Tweens, StopQuietlyWhenTheirObjectIsDestroyed) {
  Scene scene;
  Object& box = scene.createObject("box");
  bool completed = false;
  auto& tweens = Tweens::of(scene);
  TweenHandle move =
      tweens.moveLocalTo(box, {1, 0, 0}, 1.0f, {.onComplete = [&] { completed = true; }});
  run(scene, 2);
  scene.destroy(box);
  run(scene, 20);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(move.active());
  EXPECT_EQ(tweens.activeCount(), 0u);
  move.kill();
}

TEST(Tweens, ReplaceTheTweenOfTheSameObjectAndPropertyOnly) {
  Scene scene;
  Object& box = scene.createObject("box");
  Object& other = scene.createObject("other");
  auto& tweens = Tweens::of(scene);
  bool firstCompleted = false;
  TweenHandle first =
      tweens.moveLocalTo(box, {10, 0, 0}, 1.0f, {.onComplete = [&] { firstCompleted = true; }});
  TweenHandle spin = tweens.rotateLocalTo(box, quatFromEuler({0, 90, 0}), 1.0f);
  TweenHandle elsewhere = tweens.moveLocalTo(other, {5, 0, 0}, 1.0f);
  run(scene, 2);
  // With no parent, world and local position agree, and moveTo replaces a moveLocalTo because both
  // drive the position. The rotation and the other object's move go on.
  TweenHandle second = tweens.moveTo(box, {0, 0, -3}, 0.5f);
  EXPECT_FALSE(first.active());
  EXPECT_TRUE(spin.active());
  EXPECT_TRUE(elsewhere.active());
  run(scene, 5);
  EXPECT_FALSE(second.active());
  EXPECT_EQ(box.localPosition(), glm::vec3(0, 0, -3));
  EXPECT_FALSE(firstCompleted);
}

TEST(Tweens, StopWhereTheyAreWhenKilled) {
  Scene scene;
  Object& box = scene.createObject("box");
  TweenHandle move = Tweens::of(scene).moveLocalTo(box, {10, 0, 0}, 1.0f, {.ease = Ease::Linear});
  run(scene, 3);
  move.kill();
  run(scene, 10);
  EXPECT_NEAR(box.localPosition().x, 3.0f, 1e-4f);
  EXPECT_FALSE(move.active());
}

TEST(Tweens, MayStartTheNextTweenFromACompletionCall) {
  Scene scene;
  Object& box = scene.createObject("box");
  auto& tweens = Tweens::of(scene);
  tweens.moveLocalTo(box, {1, 0, 0}, 0.2f, {.onComplete = [&] {
                       // This adds a tween while the finishing one is still being handled, so the
                       // update must cope with its set of tweens growing.
                       tweens.moveLocalTo(box, {1, 2, 0}, 0.2f);
                     }});
  run(scene, 4);
  EXPECT_EQ(box.localPosition(), glm::vec3(1, 2, 0));
}

TEST(Tweens, BelongToTheirScene) {
  Scene first;
  Scene second;
  EXPECT_EQ(&Tweens::of(first), &Tweens::of(first));
  EXPECT_NE(&Tweens::of(first), &Tweens::of(second));
  TweenHandle orphan;
  {
    Scene gone;
    Object& box = gone.createObject("box");
    orphan = Tweens::of(gone).moveLocalTo(box, {1, 0, 0}, 1.0f);
    EXPECT_TRUE(orphan.active());
  }
  // The handle has outlived its scene and that scene's Tweens, yet active() and kill() must still
  // be callable.
  EXPECT_FALSE(orphan.active());
  orphan.kill();
}

}  // namespace
}  // namespace engine
