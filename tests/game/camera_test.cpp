/*
 * Checks the camera's shake, colour filter and orbit control in a small scene, frame by frame,
 * then how their settings are read from a template and that the game's clips load. Each frame
 * opens a new input frame, applies finger or wheel events if there are any, and then ticks the
 * scene. Shake and filter are driven by notices, so the fixture renews the dispatcher around each
 * test. Most frames last 1/16 second, which lets the expected positions, angles and distances be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "game/camera/CamMove.h"
#include "game/camera/CameraComponents.h"
#include "game/camera/CameraFilter.h"
#include "game/camera/ShakeCamera.h"
#include "game/config/ResManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

using game::CameraFilter;
using game::CamMove;
using game::NoticeConfig;
using game::NoticeDispatcher;
using game::ShakeCamera;

using test_support::allocations;
using test_support::countAllocations;

namespace {

/// A sixteenth of a second: sums of such frames are exact, so cycle ends fall on frames.
constexpr float kFrame = 1.0f / 16.0f;
// For values that pass through sines, rotations or easing. Where a camera must return to its very
// start, the tests use EXPECT_EQ instead.
constexpr float kNear = 1e-4f;

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], kNear) << what << " [" << i << "]";
}

/// A scene with a camera object, its own input, and a fresh notice bus.
class CameraTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Also done in TearDown. Resetting here as well keeps listeners left by other tests in this
    // program out of this one.
    NoticeDispatcher::ResetInstance();
    engine::setCurrentInput(&input);
    camera.setLocalPosition(kStart);
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the engine never keeps a pointer to a
    // dead input.
    engine::setCurrentInput(nullptr);
    NoticeDispatcher::ResetInstance();
  }

  /// One frame of `seconds` without input.
  void Frame(float seconds = kFrame) {
    input.beginFrame();
    scene.tick(seconds);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  // Away from the origin, so that returning to the start can't be confused with being reset to
  // zero.
  static constexpr glm::vec3 kStart{3.0f, 2.0f, 0.0f};
  // The order matters: camera refers into scene, so scene must be built first, and scene, declared
  // after input, is destroyed before it.
  engine::Input input;
  engine::Scene scene;
  engine::Object& camera = scene.createObject("Camera");
};

// --- ShakeCamera ---

using AShake = CameraTest;

TEST_F(AShake, LosesOneSixthOfItsAmplitudeEachCycleAndEndsExactlyWhereItBegan) {
  auto& shake = camera.addComponent<ShakeCamera>();
  shake.positionShake = {0.0f, 0.5f, 0.0f};
  // Four frames to a cycle put the sine at 90, 180, 270 and 360 degrees.
  shake.cycleTime = 4 * kFrame;
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
  // The crests fall from 0.5 in steps of a sixth: 0.5, 0.4167, 0.3333 and so on to 0.0833 in the
  // sixth cycle.
  for (int cycle = 0; cycle < 6; ++cycle) {
    Frame();  // a quarter into the cycle: the sine's crest
    EXPECT_NEAR(camera.localPosition().y - kStart.y, 0.5f * static_cast<float>(6 - cycle) / 6.0f,
                kNear)
        << "cycle " << cycle;
    Frames(3);
  }
  // After 24 frames all six cycles are complete and the camera is back, but the shake flag drops
  // only in the frame after.
  EXPECT_EQ(camera.localPosition(), kStart);
  EXPECT_TRUE(shake.shake);
  Frame();
  EXPECT_FALSE(shake.shake);
  EXPECT_EQ(camera.localPosition(), kStart);
}

TEST_F(AShake, FollowsItsSettings) {
  // One setup and its outcome. The frames are the lengths of the ticks to run, and moved and
  // turned are offsets from where the object began, not absolute values.
  struct Case {
    const char* name;
    std::function<void(ShakeCamera&)> set;
    std::vector<float> frames;
    glm::vec3 moved;
    glm::vec3 turned;
    bool stillShaking;
  };
  const glm::vec3 none(0.0f);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // An amplitude of 1 lets the expected offset be read directly as a fraction of the full swing.
  const auto lifting = [](ShakeCamera& s) {
    s.positionShake = {0.0f, 1.0f, 0.0f};
    s.cycleTime = 4 * kFrame;
  };
  const std::vector<float> three(3, kFrame);
  // Three frames are 3/4 of a cycle. In both directions that is sin 270° = -1; in one direction a
  // cycle covers only half the wave, which gives sin 135° = 0.7071.
  const Case cases[] = {
      {"both directions: three quarters in is the trough", lifting, three, -up, none, true},
      {"one direction: three quarters in is still above",
       [&](ShakeCamera& s) {
         lifting(s);
         s.bothDir = false;
       },
       three, up * 0.70710678f, none, true},
      {"a fixed shake keeps its amplitude in the last cycle",
       [&](ShakeCamera& s) {
         // 21 frames are five whole cycles and the crest of the sixth. A fading shake would be
         // down to 1/6 there.
         lifting(s);
         s.fixShake = true;
       },
       std::vector<float>(21, kFrame), up, none, true},
      {"angles shake without moving the camera",
       [](ShakeCamera& s) {
         s.angleShake = {0.0f, 0.0f, 10.0f};
         s.cycleTime = 4 * kFrame;
       },
       {kFrame},
       none,
       {0.0f, 0.0f, 10.0f},
       true},
      {"a frame longer than a cycle completes several",
       [](ShakeCamera& s) {
         // The single frame lasts 4.25 cycles. Four are finished, which leaves 2/6 of the
         // amplitude, and the remaining quarter stands at the crest.
         s.positionShake = {0.0f, 1.0f, 0.0f};
         s.cycleTime = kFrame;
       },
       {4 * kFrame + kFrame / 4},
       up * (2.0f / 6.0f),
       none,
       true},
      {"fCycleCount 2.5 rounds to 2 cycles",
       [&](ShakeCamera& s) {
         // A half rounds to the even neighbour, so 2.5 gives 2 cycles, or 8 frames, and the ninth
         // ends the shake. With 3 cycles it would still be running.
         lifting(s);
         s.fCycleCount = 2.5f;
       },
       std::vector<float>(9, kFrame), none, none, false},
      {"fCycleCount 3.5 rounds to 4 cycles",
       [&](ShakeCamera& s) {
         // Here the even neighbour is 4. 13 frames are three cycles and a quarter, so the crest is
         // (4 - 3) / 4 = 0.25; with 3 cycles the shake would be over.
         lifting(s);
         s.fCycleCount = 3.5f;
       },
       std::vector<float>(13, kFrame), up * 0.25f, none, true},
      {"no amplitude changes nothing and still counts its cycles",
       [](ShakeCamera& s) { s.cycleTime = 4 * kFrame; }, std::vector<float>(24, kFrame), none, none,
       true},
      {"cycles of no length end the shake at once",
       [](ShakeCamera& s) { s.cycleTime = 0.0f; },
       {kFrame, kFrame},
       none,
       none,
       false},
  };
  for (const Case& c : cases) {
    engine::Object& object = scene.createObject(c.name);
    object.setLocalPosition(kStart);
    // A yaw of 270 shows whether the angles are kept as given: read back as -90, it would miss the
    // expected value by 360.
    object.setLocalEulerAngles({0.0f, 270.0f, 0.0f});
    auto& shake = object.addComponent<ShakeCamera>();
    // The settings are in place before Restart, so the shake runs on them from its first frame.
    c.set(shake);
    shake.Restart();
    for (float seconds : c.frames) Frame(seconds);
    ExpectNear(object.localPosition() - kStart, c.moved, c.name);
    ExpectNear(object.localEulerAngles() - glm::vec3(0.0f, 270.0f, 0.0f), c.turned, c.name);
    EXPECT_EQ(shake.shake, c.stillShaking) << c.name;
    // Removes the object before the next case, so that only one shake is ticking at a time.
    scene.destroyImmediate(object);
  }
}

TEST_F(AShake, StartedAgainHalfWayStillEndsWhereTheFirstOneBegan) {
  auto& shake = camera.addComponent<ShakeCamera>();
  shake.positionShake = {0.0f, 0.5f, 0.0f};
  shake.cycleTime = 4 * kFrame;
  auto& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
  Frames(3);
  ASSERT_NEAR(camera.localPosition().y, kStart.y - 0.5f, kNear);
  // Sent while the camera hangs 0.5 below its start. The shake must keep the old resting place:
  // taking the current 1.5 as the new one would put the next crest at 2.0 instead of 2.5 and leave
  // the camera low for good.
  bus.Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
  Frame();
  EXPECT_NEAR(camera.localPosition().y, kStart.y + 0.5f, kNear) << "a fresh first cycle";
  // More than enough, since a shake of six cycles ends in its 25th frame.
  Frames(30);
  EXPECT_FALSE(shake.shake);
  EXPECT_EQ(camera.localPosition(), kStart);
}

TEST_F(AShake, IsHeardOnlyWhileEnabledAndPutsTheCameraBackWhenCutOff) {
  auto& shake = camera.addComponent<ShakeCamera>();
  shake.positionShake = {0.0f, 0.5f, 0.0f};
  shake.cycleTime = 4 * kFrame;
  auto& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
  // Brings the camera to the crest, so that putting it back on disabling is a visible move.
  Frame();
  shake.setEnabled(false);
  EXPECT_EQ(camera.localPosition(), kStart);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_SHAKE_CAMERA), 0u);
  bus.Notify(NoticeConfig::NOTICE_SHAKE_CAMERA);
  EXPECT_FALSE(shake.shake);
}

TEST_F(AShake, AlsoJoltsTheCameraWhenAShotIsStoppedByAnObstacle) {
  auto& shake = camera.addComponent<ShakeCamera>();
  shake.positionShake = {0.0f, 0.5f, 0.0f};
  shake.cycleTime = 4 * kFrame;
  auto& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_HIT_THE_OBSTACLE);
  Frame();
  EXPECT_NEAR(camera.localPosition().y - kStart.y, 0.5f, kNear);
  // With the frame above this makes 25, so all six cycles are over.
  Frames(6 * 4);
  EXPECT_EQ(camera.localPosition(), kStart);
  shake.setEnabled(false);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), 0u);
}

// --- CameraFilter ---

using TheFilter = CameraTest;

/// The colour of the camera's filter effect, or none when it has none.
std::optional<glm::vec4> FilterColour(const engine::Camera& lens) {
  // The filter's effect is recognised by its shader name, as a camera may carry other effects too.
  // The scan goes through the whole list instead of stopping at the first match, so that a second
  // filter effect is noticed.
  std::optional<glm::vec4> found;
  for (const engine::ImageEffect& effect : lens.imageEffects())
    if (effect.material.shader() == CameraFilter::SHADER_NAME) {
      EXPECT_FALSE(found) << "one filter effect at most";
      found = effect.material.color();
    }
  return found;
}

TEST_F(TheFilter, TakesTheColourOfAValidIndexAndIgnoresAnyOther) {
  // A tag sent with the notice, then the colour and index expected after it. Tag 2 is left out
  // because every case starts at index 2 and it would show no change. 7 and -1 lie just outside
  // the valid indices and must leave green in place.
  struct Case {
    int tag;
    glm::vec4 colour;
    int index;
  };
  const glm::vec4 green(0.0f, 1.0f, 0.0f, 0.3f);
  const Case cases[] = {
      {0, glm::vec4(0.0f), 0},
      {1, {1.0f, 0.0f, 0.0f, 0.3f}, 1},
      {3, {0.0f, 0.0f, 1.0f, 0.3f}, 3},
      {4, {1.0f, 1.0f, 0.0f, 0.3f}, 4},
      {5, {1.0f, 0.0f, 1.0f, 0.3f}, 5},
      {6, {0.0f, 1.0f, 1.0f, 0.3f}, 6},
      {7, green, 2},
      {-1, green, 2},
  };
  for (const Case& c : cases) {
    engine::Object& object = scene.createObject("FilteredCamera");
    auto& lens = object.addComponent<engine::Camera>();
    auto& filter = object.addComponent<CameraFilter>();
    filter.colorIndex = 2;
    // The filter adds its effect when it starts, which takes a frame; until then there is no
    // colour to read.
    Frame();
    ASSERT_EQ(FilterColour(lens), green) << "the scene's colour at start";
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_CHANGE_COLOR, c.tag);
    EXPECT_EQ(FilterColour(lens), c.colour) << "tag " << c.tag;
    EXPECT_EQ(filter.colorIndex, c.index) << "tag " << c.tag;
    scene.destroyImmediate(object);
  }
}

TEST_F(TheFilter, LeavesTheCameraWhenDisabledAndComesBackInItsColour) {
  auto& lens = camera.addComponent<engine::Camera>();
  // An effect that isn't the filter's. Removing the filter has to pick out its own entry rather
  // than empty the list.
  lens.imageEffects().push_back({engine::Material("Lumo/Other"), true});
  auto& filter = camera.addComponent<CameraFilter>();
  filter.colorIndex = 4;
  auto& bus = NoticeDispatcher::GetInstance();
  // Sent before the filter has started, and not kept for later: the yellow of index 4 below shows
  // that tag 1 was dropped.
  bus.Notify(NoticeConfig::NOTICE_CHANGE_COLOR, 1);
  EXPECT_EQ(FilterColour(lens), std::nullopt) << "nothing before it starts";
  Frame();
  const glm::vec4 yellow(1.0f, 1.0f, 0.0f, 0.3f);
  EXPECT_EQ(FilterColour(lens), yellow);

  filter.setEnabled(false);
  EXPECT_EQ(FilterColour(lens), std::nullopt);
  EXPECT_EQ(lens.imageEffects().size(), 1u) << "the other effect stays";
  bus.Notify(NoticeConfig::NOTICE_CHANGE_COLOR, 1);
  EXPECT_EQ(filter.colorIndex, 4) << "not heard while disabled";

  // The effect returns at once, without waiting for a frame, and its colour comes from the index
  // kept while disabled.
  filter.setEnabled(true);
  EXPECT_EQ(FilterColour(lens), yellow);
}

TEST_F(TheFilter, OnAnObjectWithoutACameraTurnsItselfOff) {
  auto& filter = camera.addComponent<CameraFilter>();
  // The missing camera is noticed when the filter starts, in this first frame. It must not stay
  // behind as a listener either.
  Frame();
  EXPECT_FALSE(filter.enabled());
  EXPECT_EQ(NoticeDispatcher::GetInstance().ListenerCount(NoticeConfig::NOTICE_CHANGE_COLOR), 0u);
}

// --- CamMove ---

using TheOrbitCamera = CameraTest;

/// A scripted hand: fingers 1, 2, … in the order given, one frame per call.
struct Hand {
  // Only borrowed: the fixture must outlive the hand. Its input and scene are public so that the
  // hand can reach them.
  CameraTest& test;
  // A finger's number is its place in the list. To add a second finger, a test therefore lists the
  // first one again, at the place where it already is.
  void Down(std::initializer_list<glm::vec2> at) { Step(at, &engine::Input::pointerDown); }
  void Move(std::initializer_list<glm::vec2> to) { Step(to, &engine::Input::pointerMove); }
  void Up(std::initializer_list<glm::vec2> at) { Step(at, &engine::Input::pointerUp); }
  // The empty list sends no events, so the fingers stay as they are while time passes.
  void Rest(int frames = 1) {
    for (int i = 0; i < frames; ++i) Step({}, &engine::Input::pointerMove);
  }
  /// A frame in which the mouse wheel turns by `notches`.
  void Wheel(float notches) {
    test.input.beginFrame();
    test.input.turnWheel(notches);
    test.scene.tick(kFrame);
  }
  /// One finger down, dragged by `by` pixels, lifted.
  void Drag(glm::vec2 by) {
    const glm::vec2 from(200.0f, 300.0f);
    Down({from});
    Move({from + by});
    // Lifted where the drag ended, so the lift adds no movement of its own.
    Up({from + by});
  }

 private:
  void Step(std::initializer_list<glm::vec2> points,
            void (engine::Input::*act)(std::int64_t, glm::vec2)) {
    // The events must fall between beginFrame and tick: the components then see them as news of
    // this very frame.
    test.input.beginFrame();
    std::int64_t finger = 1;
    for (glm::vec2 p : points) (test.input.*act)(finger++, p);
    test.scene.tick(kFrame);
  }
};

TEST_F(TheOrbitCamera, TurnsAndZoomsAsTheFingersSay) {
  const glm::vec3 aim(1.0f, 2.0f, 3.0f);
  // What to set up, what the hand does, and the result: angles hold pitch and yaw in degrees,
  // distance is measured from the target, and looks is the direction the camera faces.
  struct Case {
    const char* name;
    std::function<void(CamMove&, engine::Object&)> set;
    std::function<void(Hand&)> play;
    glm::vec2 angles;
    float distance;
    glm::vec3 looks;
  };
  const glm::vec3 ahead(0.0f, 0.0f, 1.0f);
  const auto none = [](CamMove&, engine::Object&) {};
  const auto pinchable = [](CamMove& m, engine::Object&) {
    m.mouseSettings.wheelSensitivity = 0.32f;
  };
  // The first frame that moves both fingers takes their positions; the second spreads them by
  // 100 pixels: 100 × 1/16 × 0.32 = 2 units nearer.
  const auto spread = [](Hand& h) {
    h.Move({{75.0f, 100.0f}, {225.0f, 100.0f}});
    h.Move({{25.0f, 100.0f}, {275.0f, 100.0f}});
  };
  const Case cases[] = {
      {"a drag to the right turns the yaw",
       none,
       [](Hand& h) {
         // One pixel turns by one degree here, so 90 pixels make a yaw of 90 and the camera looks
         // along +x.
         h.Drag({90.0f, 0.0f});
       },
       {0.0f, 90.0f},
       5.0f,
       {1.0f, 0.0f, 0.0f}},
      {"a long drag upward holds the pitch at -90",
       none,
       [](Hand& h) {
         h.Drag({0.0f, 2000.0f});
       },
       {-90.0f, 0.0f},
       5.0f,
       {0.0f, 1.0f, 0.0f}},
      {"a long drag downward holds the pitch at 90",
       none,
       [](Hand& h) {
         h.Drag({0.0f, -2000.0f});
       },
       {90.0f, 0.0f},
       5.0f,
       {0.0f, -1.0f, 0.0f}},
      {"a camera that starts looking up keeps its pitch",
       [&](CamMove&, engine::Object& cam) {
         // Starts 10 degrees upward and 5 units from the target. Dragging 5 pixels down brings the
         // pitch to -10 + 5 = -5. If the start were read as 350 degrees, the limit would hold it
         // at 90 instead.
         cam.setEulerAngles({-10.0f, 0.0f, 0.0f});
         cam.setPosition(aim - cam.rotation() * glm::vec3(0.0f, 0.0f, 5.0f));
       },
       [](Hand& h) {
         h.Drag({0.0f, -5.0f});
       },
       {-5.0f, 0.0f},
       5.0f,
       {0.0f, 0.0871557f, 0.9961947f}},
      {"a yaw that may not turn springs back",
       [](CamMove& m, engine::Object&) { m.canRotation_X = false; },
       [](Hand& h) {
         h.Drag({90.0f, 0.0f});
       },
       {0.0f, 0.0f},
       5.0f,
       ahead},
      {"spreading two fingers brings the camera nearer",
       pinchable,
       [&](Hand& h) {
         // The fingers land one after the other. The spread then widens the gap from 150 to 250
         // pixels, taking the distance from 5 to 3.
         h.Down({{100.0f, 100.0f}});
         h.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
         spread(h);
       },
       {0.0f, 0.0f},
       3.0f,
       ahead},
      {"two fingers landing together do not jump",
       pinchable,
       [&](Hand& h) {
         // Landing in the same frame, the fingers have no earlier positions to compare with, and
         // the result has to match the case before.
         h.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
         spread(h);
       },
       {0.0f, 0.0f},
       3.0f,
       ahead},
      {"a second pinch compares against its own fingers",
       pinchable,
       [&](Hand& h) {
         h.Down({{100.0f, 100.0f}});
         h.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
         spread(h);
         // The first pinch ends with a gap of 250 and a distance of 3. Were that gap still
         // remembered, the next pinch's first move, at 150, would push the camera 2 units out
         // again and the end would be 3, not 1.
         h.Up({{25.0f, 100.0f}, {275.0f, 100.0f}});
         h.Rest();
         h.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
         spread(h);
       },
       {0.0f, 0.0f},
       1.0f,
       ahead},
      {"pinching together stops at the far limit",
       [](CamMove& m, engine::Object&) {
         m.mouseSettings.wheelSensitivity = 0.32f;
         m.distanceRange = {1.0f, 6.0f};
       },
       [](Hand& h) {
         h.Down({{50.0f, 100.0f}, {250.0f, 100.0f}});
         // This move only takes the positions, at a gap of 100. The next one closes it to 20,
         // which is 80 × 1/16 × 0.32 = 1.6 units farther: 6.6, held at 6.
         h.Move({{100.0f, 100.0f}, {200.0f, 100.0f}});
         h.Move({{140.0f, 100.0f}, {160.0f, 100.0f}});
       },
       {0.0f, 0.0f},
       6.0f,
       ahead},
      {"without zoom a pinch changes nothing",
       [](CamMove& m, engine::Object&) { m.canScale = false; },
       [&](Hand& h) {
         h.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
         spread(h);
       },
       {0.0f, 0.0f},
       5.0f,
       ahead},
      // A notch reads 0.1 on the wheel's axis; at the default sensitivity of 10 it is one unit.
      {"the wheel turned away brings the camera a unit nearer each notch",
       none,
       [](Hand& h) {
         h.Wheel(1.0f);
         h.Wheel(1.0f);
       },
       {0.0f, 0.0f},
       3.0f,
       ahead},
      {"the wheel turned back takes it farther, up to the far limit",
       none,
       [](Hand& h) {
         // Each turn asks for 3.5 units, and 5 + 7 = 12 is held at 10.
         h.Wheel(-3.5f);
         h.Wheel(-3.5f);
       },
       {0.0f, 0.0f},
       10.0f,
       ahead},
      {"without zoom the wheel changes nothing",
       [](CamMove& m, engine::Object&) { m.canScale = false; },
       [](Hand& h) { h.Wheel(2.0f); },
       {0.0f, 0.0f},
       5.0f,
       ahead},
  };
  engine::Object& target = scene.createObject("Target");
  target.setPosition(aim);
  for (const Case& c : cases) {
    engine::Object& cam = scene.createObject("FreeLook");
    // Five units behind the target and facing it, so a case without its own setup starts at pitch
    // 0, yaw 0 and distance 5.
    cam.setPosition(aim - glm::vec3(0.0f, 0.0f, 5.0f));
    auto& move = cam.addComponent<CamMove>();
    move.targetName = "Target";
    // High enough for a single frame to cover the whole way, so the cases can check end values
    // without easing in between.
    move.damper = 1000.0f;
    c.set(move, cam);
    Hand hand{*this};
    c.play(hand);
    // Lets the last movement settle before the results are read.
    hand.Rest(2);
    EXPECT_NEAR(move.CurrentAngles().x, c.angles.x, kNear) << c.name;
    EXPECT_NEAR(move.CurrentAngles().y, c.angles.y, kNear) << c.name;
    EXPECT_NEAR(move.CurrentDistance(), c.distance, kNear) << c.name;
    ExpectNear(cam.rotation() * ahead, c.looks, c.name);
    ExpectNear(cam.position(), aim - c.looks * c.distance, c.name);
    scene.destroyImmediate(cam);
    // Some cases leave their fingers down. Lifting them and opening a new input frame keeps them
    // out of the next case.
    input.releaseAll();
    input.beginFrame();
  }
}

TEST_F(TheOrbitCamera, EasesTowardItsTargetsAndThenHoldsStill) {
  engine::Object& target = scene.createObject("Target");
  camera.setPosition({0.0f, 0.0f, -4.0f});
  auto& move = camera.addComponent<CamMove>();
  move.target = target;
  move.damper = 8.0f;  // half the way each sixteenth of a second
  Hand hand{*this};
  hand.Down({{200.0f, 300.0f}});
  // 80 pixels aim at a yaw of 80. Going half the remaining way each frame gives 40, then 60, and
  // the 60 resting frames close the rest.
  hand.Move({{280.0f, 300.0f}});
  EXPECT_NEAR(move.CurrentAngles().y, 40.0f, kNear);
  hand.Rest();
  EXPECT_NEAR(move.CurrentAngles().y, 60.0f, kNear);
  hand.Rest(60);
  EXPECT_NEAR(move.CurrentAngles().y, 80.0f, kNear);
  const glm::vec3 held = camera.position();
  hand.Rest();
  // Compared exactly: once it has arrived, the camera may not creep from frame to frame.
  EXPECT_EQ(camera.position(), held);
  EXPECT_NEAR(glm::distance(held, target.position()), 4.0f, kNear);
}

TEST_F(TheOrbitCamera, WithoutItsTargetStaysOff) {
  auto& move = camera.addComponent<CamMove>();
  // No object has this name, so the first frame switches the component off and leaves the camera
  // where it was.
  move.targetName = "Nowhere";
  Frame();
  EXPECT_FALSE(move.enabled());
  EXPECT_EQ(camera.localPosition(), kStart);
}

// --- all three ---

TEST_F(CameraTest, ShakeOrbitAndFilterAllocateNothingPerFrame) {
  engine::Object& target = scene.createObject("Target");
  auto& shake = camera.addComponent<ShakeCamera>();
  shake.positionShake = {0.1f, 0.1f, 0.0f};
  shake.angleShake = {1.0f, 0.0f, 0.0f};
  // Long enough to outlast the measured frames. The last check makes sure of it, since a finished
  // shake would prove nothing.
  shake.cycleCount = 1000;
  camera.addComponent<engine::Camera>();
  camera.addComponent<CameraFilter>();
  engine::Object& freeLook = scene.createObject("FreeLook");
  freeLook.setPosition({0.0f, 0.0f, -4.0f});
  freeLook.addComponent<CamMove>().target = target;
  Hand hand{*this};
  hand.Down({{100.0f, 100.0f}, {200.0f, 100.0f}});
  shake.Restart();
  // Start-up work may allocate, so it gets its frames before counting begins.
  hand.Rest(2);
  allocations = 0;
  countAllocations = true;
  for (int i = 0; i < 30; ++i) {
    const float x = static_cast<float>(i);
    // Moves both fingers each frame, so the pinch is worked out every time. The braced lists need
    // no heap memory, so the hand itself adds nothing to the count.
    hand.Move({{100.0f - x, 100.0f + x}, {200.0f + x, 100.0f}});
  }
  // Switched off before the check, because the test library may allocate as well.
  countAllocations = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(shake.shake);
}

// --- templates and sounds ---

TEST(TheCameraKinds, ReadTheirSettingsFromATemplate) {
  // Has to come before readObject, which finds the component types by the names used in the
  // template.
  game::RegisterCameraComponents();
  const auto data = nlohmann::json::parse(R"({
    "name": "Camera", "components": [
      {"type": "ShakeCamera", "positionShake": [0, 0.5, 0], "angleShake": [1, 2, 3],
       "cycleTime": 0.1, "cycleCount": 4, "fixShake": true, "unscaleTime": true,
       "bothDir": false, "fCycleCount": 2.5, "autoDisable": false},
      {"type": "CameraFilter", "colorIndex": 3, "enabled": false},
      {"type": "CamMove", "target": "Gun", "canRotation_X": false, "canRotation_Y": false,
       "canScale": false, "mouseSettings": {"mouseButtonID": 1, "pointerSensitivity": 2,
       "wheelSensitivity": 3}, "angleRange": [-45, 30], "distanceRange": [2, 8], "damper": 7}]})");
  engine::Resources resources(VELTRAP_ASSETS);
  const std::string file = "camera.object.json";
  const auto object = engine::readObject(data, engine::ReadContext{resources, file});
  ASSERT_TRUE(object);

  const auto* shake = object->getComponent<ShakeCamera>();
  ASSERT_TRUE(shake);
  EXPECT_EQ(shake->positionShake, glm::vec3(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(shake->angleShake, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(shake->cycleTime, 0.1f);
  EXPECT_EQ(shake->cycleCount, 4);
  EXPECT_TRUE(shake->fixShake);
  EXPECT_TRUE(shake->unscaleTime);
  EXPECT_FALSE(shake->bothDir);
  EXPECT_FLOAT_EQ(shake->fCycleCount, 2.5f);
  EXPECT_FALSE(shake->autoDisable);
  // The template says nothing about enabled for this component, so it is on; the filter below is
  // switched off explicitly.
  EXPECT_TRUE(shake->enabled());

  const auto* filter = object->getComponent<CameraFilter>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->colorIndex, 3);
  EXPECT_FALSE(filter->enabled());

  const auto* move = object->getComponent<CamMove>();
  ASSERT_TRUE(move);
  // The template's target is kept as a name. No object called Gun exists here, and reading must
  // work all the same.
  EXPECT_EQ(move->targetName, "Gun");
  EXPECT_FALSE(move->canRotation_X);
  EXPECT_FALSE(move->canRotation_Y);
  EXPECT_FALSE(move->canScale);
  EXPECT_EQ(move->mouseSettings.mouseButtonID, 1);
  EXPECT_FLOAT_EQ(move->mouseSettings.pointerSensitivity, 2.0f);
  EXPECT_FLOAT_EQ(move->mouseSettings.wheelSensitivity, 3.0f);
  EXPECT_FLOAT_EQ(move->angleRange.min, -45.0f);
  EXPECT_FLOAT_EQ(move->angleRange.max, 30.0f);
  EXPECT_FLOAT_EQ(move->distanceRange.min, 2.0f);
  EXPECT_FLOAT_EQ(move->distanceRange.max, 8.0f);
  EXPECT_FLOAT_EQ(move->damper, 7.0f);

  // The clone must carry over the settings that were read, not fresh defaults; one field of each
  // kind stands for the rest.
  const auto copy = object->clone();
  EXPECT_EQ(copy->getComponent<CameraFilter>()->colorIndex, 3);
  EXPECT_EQ(copy->getComponent<CamMove>()->targetName, "Gun");
  EXPECT_EQ(copy->getComponent<ShakeCamera>()->cycleCount, 4);
}

TEST(EveryGameSound, IsAShortClipInTheAssets) {
  engine::Resources resources(VELTRAP_ASSETS);
  // Comes before the loads below, which ask the resources for audio clips.
  engine::registerAudio(resources);
  for (int id : {1, 2, 3, 4, 5, 6, 111, 112, 113, 114, 115, 116}) {
    const auto path = game::ResManager::GetAudioClipPath(id);
    // The path and the clip are each checked before they are dereferenced, so the first missing
    // one ends the test and names its id or path.
    ASSERT_TRUE(path) << "clip id " << id;
    const auto clip = resources.load<engine::AudioClip>(*path);
    ASSERT_TRUE(clip) << *path;
    EXPECT_GT(clip->length, 0.1f) << *path;
    EXPECT_LT(clip->length, 1.5f) << *path;
  }
}

}  // namespace
