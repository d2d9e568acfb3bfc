/*
 * Drives an Input by hand, frame by frame, and checks what a game would read from it. beginFrame
 * opens each frame: it clears the down and up edges and the axis movement, moves touches on to
 * their next phase and drops those that have ended. Events fed in after it are visible at once and
 * belong to that frame, so the order of beginFrame, events and reads matters throughout. Keys,
 * mouse, fingers and injected axes are covered, as is the loss of focus.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

using test_support::LogCapture;

TEST(Input, AKeyIsDownForOneFrameHeldUntilReleasedAndUpForOneFrame) {
  Input input;
  input.beginFrame();
  input.pressKey(Key::Space);
  EXPECT_TRUE(input.keyDown(Key::Space));
  EXPECT_TRUE(input.key(Key::Space));

  input.beginFrame();
  EXPECT_FALSE(input.keyDown(Key::Space));
  EXPECT_TRUE(input.key(Key::Space));
  input.pressKey(Key::Space);  // key repeat is no new press
  EXPECT_FALSE(input.keyDown(Key::Space));

  input.beginFrame();
  input.releaseKey(Key::Space);
  EXPECT_TRUE(input.keyUp(Key::Space));
  EXPECT_FALSE(input.key(Key::Space));

  input.beginFrame();
  EXPECT_FALSE(input.keyUp(Key::Space));
  EXPECT_FALSE(input.keyDown(Key::A));
}

TEST(Input, AKeyPressedAndReleasedWithinOneFrameShowsBothEdges) {
  Input input;
  input.beginFrame();
  input.pressKey(Key::Return);
  // The key is up again before anyone reads it, so the edges must be recorded as events; comparing
  // the held state between frames would miss the press.
  input.releaseKey(Key::Return);
  EXPECT_TRUE(input.keyDown(Key::Return));
  EXPECT_TRUE(input.keyUp(Key::Return));
  EXPECT_FALSE(input.key(Key::Return));
}

TEST(Input, ATapBeginsInOneFrameEndsInTheNextAndIsGoneAfter) {
  Input input;
  input.beginFrame();
  input.tap({120.0f, 300.0f});
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(input.touches()[0].position, glm::vec2(120.0f, 300.0f));

  // No release is sent: the tap ends by itself when the next frame begins, so it can be seen in
  // two frames.
  input.beginFrame();
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);

  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0u);
}

TEST(Input, TheMouseLeftButtonActsAsOneFinger) {
  Input input;
  input.beginFrame();
  input.pressMouseButton(MouseButton::Left, {10.0f, 20.0f});
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  EXPECT_TRUE(input.mouseButtonDown(MouseButton::Left));

  input.beginFrame();
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Stationary);
  input.moveMouse({15.0f, 18.0f}, {5.0f, -2.0f});
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
  // The finger's movement matches that of the mouse: (15, 18) - (10, 20) = (5, -2).
  EXPECT_EQ(input.touches()[0].deltaPosition, glm::vec2(5.0f, -2.0f));

  input.beginFrame();
  input.releaseMouseButton(MouseButton::Left, {15.0f, 18.0f});
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.mouseButtonUp(MouseButton::Left));

  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0u);
  input.pressMouseButton(MouseButton::Right, {0.0f, 0.0f});
  EXPECT_EQ(input.touchCount(), 0u) << "only the left button is a finger";
}

TEST(Input, FingersTakeTheLowestFreeIdAndKeepItWhileTheyTouch) {
  Input input;
  input.beginFrame();
  input.pointerDown(100, {0.0f, 0.0f});
  input.pointerDown(200, {1.0f, 0.0f});
  input.pointerDown(300, {2.0f, 0.0f});
  input.beginFrame();
  input.pointerUp(200, {1.0f, 0.0f});
  input.beginFrame();
  input.beginFrame();
  // The fingers got ids 0, 1 and 2, and lifting the second freed 1 once its ended touch was
  // dropped. The new finger takes id 1 but joins the end of the list, hence the order 0, 2, 1.
  input.pointerDown(400, {3.0f, 0.0f});

  std::vector<int> ids;
  for (const Touch& t : input.touches()) ids.push_back(t.fingerId);
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 1}));
}

TEST(Input, TheMouseAxesReadThisFramesMovementTimesTheScale) {
  struct Case {
    float scale;
    std::vector<glm::vec2> moves;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {0.1f, {{10.0f, 0.0f}}, {1.0f, 0.0f}},
      {0.1f, {{10.0f, 5.0f}, {-4.0f, 5.0f}}, {0.6f, 1.0f}},
      {1.0f, {{0.0f, -3.0f}}, {0.0f, -3.0f}},
      {0.5f, {}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    Input input;
    input.setAxisScale(c.scale);
    input.beginFrame();
    // Moves within a frame add up before scaling: (10 - 4) * 0.1 = 0.6 and (5 + 5) * 0.1 = 1.
    for (glm::vec2 d : c.moves) input.moveMouse(input.mousePosition() + d, d);
    EXPECT_NEAR(input.axis("Mouse X"), c.expected.x, 1e-5f);
    EXPECT_NEAR(input.axis("Mouse Y"), c.expected.y, 1e-5f);
    input.beginFrame();
    EXPECT_EQ(input.axis("Mouse X"), 0.0f) << "movement lasts one frame";
  }
}

TEST(Input, TheFirstFingerDraggingOnATouchScreenMovesTheMouseAxes) {
  Input input;
  input.beginFrame();
  input.pointerDown(7, {100.0f, 100.0f});
  input.beginFrame();
  input.pointerMove(7, {130.0f, 90.0f});
  // With the default scale, 30 pixels to the right read as 3 and 10 pixels down as -1, which is a
  // factor of 0.1.
  EXPECT_NEAR(input.axis("Mouse X"), 3.0f, 1e-5f);
  EXPECT_NEAR(input.axis("Mouse Y"), -1.0f, 1e-5f);

  input.pointerDown(8, {300.0f, 300.0f});
  input.beginFrame();
  // Finger 7 is still down but at rest, so the 100 pixels covered by finger 8 must not show.
  input.pointerMove(8, {400.0f, 300.0f});
  EXPECT_EQ(input.axis("Mouse X"), 0.0f) << "only the first finger drags the axes";
}

TEST(Input, InjectedAxesAddUpForOneFrame) {
  Input input;
  input.beginFrame();
  input.addAxis("Mouse X", 0.25f);
  input.addAxis("Mouse X", 0.5f);
  // Injected values are taken as they are, without the axis scale: 0.25 + 0.5 = 0.75.
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.75f);
  input.beginFrame();
  EXPECT_EQ(input.axis("Mouse X"), 0.0f);
}

TEST(Input, AnUnknownAxisReadsZeroAndIsLoggedOnce) {
  LogCapture capture;
  Input input;
  EXPECT_EQ(input.axis("Mouse Z"), 0.0f);
  EXPECT_EQ(input.axis("Mouse Z"), 0.0f);
  // Writing to a name already reported adds no second message, so three uses leave one error.
  input.addAxis("Mouse Z", 1.0f);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_NE(capture.errors[0].find("Mouse Z"), std::string::npos);
}

TEST(Input, LosingFocusLiftsKeysButtonsAndCancelsFingers) {
  Input input;
  input.beginFrame();
  input.pressKey(Key::W);
  input.pressMouseButton(MouseButton::Left, {5.0f, 5.0f});
  input.pointerDown(9, {50.0f, 50.0f});
  input.beginFrame();
  input.releaseAll();
  EXPECT_FALSE(input.key(Key::W));
  EXPECT_TRUE(input.keyUp(Key::W));
  EXPECT_TRUE(input.mouseButtonUp(MouseButton::Left));
  // The left mouse button counts as a finger too, so its touch is cancelled along with the one
  // from pointerDown. Cancelled touches stay readable for the rest of this frame and are gone in
  // the next.
  for (const Touch& t : input.touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0u);
}

}  // namespace
}  // namespace engine
