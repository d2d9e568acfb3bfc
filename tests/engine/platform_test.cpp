// The platform layer on SDL's dummy video driver (a window without a display or GL context), and
// headless.

#include "engine/platform/app.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/sdl_events.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

using test_support::LogCapture;

TEST(NullWindow, HasTheAskedSizeAndNoContext) {
  WindowDesc desc;
  desc.width = 300;
  desc.height = 500;
  auto window = createNullWindow(desc);
  EXPECT_EQ(window->size(), glm::ivec2(300, 500));
  EXPECT_EQ(window->drawableSize(), glm::ivec2(300, 500));
  EXPECT_EQ(window->api(), GraphicsApi::None);
  EXPECT_FALSE(window->isSystemWindow());

  LogCapture capture;
  desc.width = 0;
  // One bad side replaces the whole size: the height of 500 is dropped along with the width of 0.
  // The capture stands before this call so that it receives the error.
  auto bad = createNullWindow(desc);
  EXPECT_EQ(bad->size(), glm::ivec2(540, 960));
  EXPECT_EQ(capture.errors.size(), 1u);
}

// Builds a left-button event in window points, counted from the top left. `which` names the
// device: 0 stands for an ordinary mouse here, and SDL_TOUCH_MOUSEID marks an event SDL made from
// a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

TEST(SdlEvents, PointersLandInDrawablePixelsFromTheBottomLeft) {
  // A high-density screen: 2 pixels a point.
  const platform::PointerSpace space{{270.0f, 480.0f}, {540.0f, 960.0f}};
  struct Case {
    const char* what;
    SDL_Event event;
    glm::vec2 expected;
  };
  // Finger coordinates are fractions of the window, so they scale by the drawable size alone: 0.25
  // * 540 = 135 across, and 960 - 0.25 * 960 = 720 up.
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 42;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;
  // Mouse positions are doubled and then flipped: (135, 240) becomes (270, 480) from the top,
  // which is 960 - 480 = 480 from the bottom.
  const Case cases[] = {
      {"mouse at the top left", mouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), {0.0f, 960.0f}},
      {"mouse in the middle", mouseButton(SDL_MOUSEBUTTONDOWN, 135, 240), {270.0f, 480.0f}},
      {"finger a quarter in", finger, {135.0f, 720.0f}},
  };
  for (const Case& c : cases) {
    // A new Input for each case keeps the touch of the one before from being counted.
    Input input;
    EXPECT_TRUE(platform::feedInput(c.event, space, input));
    ASSERT_EQ(input.touchCount(), 1u) << c.what;
    EXPECT_EQ(input.touches()[0].position, c.expected) << c.what;
  }
}

TEST(SdlEvents, MouseEventsMadeFromTouchesAndKeyRepeatsAreLeftOut) {
  const platform::PointerSpace space{{100.0f, 100.0f}, {100.0f, 100.0f}};
  Input input;
  // SDL can report one finger both as a touch and as a made-up mouse press; taking both would make
  // two pointers of it.
  platform::feedInput(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID), space, input);
  EXPECT_EQ(input.touchCount(), 0u);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  platform::feedInput(key, space, input);
  EXPECT_TRUE(input.keyDown(Key::Space));
  // Ends the frame of the real press, so a key down seen after this could come only from the
  // repeat.
  input.beginFrame();
  key.key.repeat = 1;
  platform::feedInput(key, space, input);
  EXPECT_FALSE(input.keyDown(Key::Space));

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 20;
  motion.motion.y = 10;
  motion.motion.xrel = 10;
  motion.motion.yrel = -5;
  // The axes move by a tenth of the motion, and SDL's y grows downwards, so 10 gives 1.0 across
  // and -5 gives +0.5 up.
  platform::feedInput(motion, space, input);
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 0.5f) << "moving up the screen is positive";

  SDL_Event other{};
  other.type = SDL_WINDOWEVENT;
  // The result tells the caller whether the event was input at all.
  EXPECT_FALSE(platform::feedInput(other, space, input));
}

TEST(SdlEvents, TheWheelTurnsItsAxisByATenthANotchForThisFrameOnly) {
  const platform::PointerSpace space{{100.0f, 100.0f}, {100.0f, 100.0f}};
  auto wheel = [](float notches, Uint32 direction, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = notches;
    // The whole-notch field cuts 0.5 to 0, so a reader using it instead of preciseY would lose the
    // half notch.
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.direction = direction;
    e.wheel.which = which;
    return e;
  };
  Input input;
  EXPECT_TRUE(platform::feedInput(wheel(2.0f, SDL_MOUSEWHEEL_NORMAL), space, input));
  EXPECT_TRUE(platform::feedInput(wheel(0.5f, SDL_MOUSEWHEEL_NORMAL), space, input));
  // Turns within a frame add up: (2.0 + 0.5) * 0.1 = 0.25.
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), 0.25f);
  input.beginFrame();
  EXPECT_EQ(input.axis("Mouse ScrollWheel"), 0.0f);
  platform::feedInput(wheel(1.0f, SDL_MOUSEWHEEL_FLIPPED), space, input);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), -0.1f) << "a flipped wheel turns back";
  input.beginFrame();
  platform::feedInput(wheel(1.0f, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID), space, input);
  EXPECT_EQ(input.axis("Mouse ScrollWheel"), 0.0f) << "a wheel made from touches is left out";
}

TEST(SdlEvents, KeysMapToTheEnginesNames) {
  // Covers both ends of the letters and digits, the keypad's Enter sharing a name with the main
  // one, and a key without a name, which must give Unknown.
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_a, Key::A},
      {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},
      {SDLK_9, Key::Num9},
      {SDLK_ESCAPE, Key::Escape},
      {SDLK_AC_BACK, Key::Back},
      {SDLK_KP_ENTER, Key::Return},
      {SDLK_F13, Key::Unknown},
  };
  for (auto [sdl, key] : table) EXPECT_EQ(platform::keyFromSdl(sdl), key) << sdl;
}

// A button filling the screen; counts its clicks.
struct ButtonScene {
  Scene scene;
  int clicks = 0;
  // The button is stretched over its parent, so a tap need not aim at a spot. The listener keeps
  // `this`, so the object must not be moved or copied while its scene can still send clicks.
  ButtonScene() {
    Object& canvas = scene.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    canvas.addComponent<ui::EventSystem>();
    Object& button = scene.createObject("Button", &canvas);
    button.addComponent<ui::RectTransform>().stretchToParent();
    button.addComponent<ui::Image>();
    button.addComponent<ui::Button>().onClick().addListener([this] { ++clicks; });
  }
};

TEST(HeadlessApp, TicksTheSceneAndHandsTapsToItsUi) {
  AppDesc desc;
  desc.headless = true;
  App app(desc);
  EXPECT_EQ(app.audio().name(), "silent");
  EXPECT_EQ(glRendererStats(app.renderer()).meshUploads, 0u);
  ButtonScene stage;
  app.attach(stage.scene);

  // A time passed to frame() stands in for the measured one, which lets the clock be compared
  // exactly.
  EXPECT_TRUE(app.frame(0.25f));
  EXPECT_DOUBLE_EQ(stage.scene.clock().time, 0.25);
  // Two frames run before the count is read, leaving room for the press and the release to land in
  // separate frames.
  app.input().tap({270.0f, 480.0f});
  app.frame(0.1f);
  app.frame(0.1f);
  EXPECT_EQ(stage.clicks, 1);

  app.detach();
  app.input().tap({270.0f, 480.0f});
  // The scene is ticked directly here, so it does run; the tap fails to arrive only because the
  // app no longer passes input on.
  stage.scene.tick(0.1f);
  stage.scene.tick(0.1f);
  EXPECT_EQ(stage.clicks, 1) << "a detached app feeds the scene nothing";
}

TEST(HeadlessApp, TellsACanvasMadeDuringPlayTheWindowsSize) {
  AppDesc desc;
  desc.headless = true;
  App app(desc);
  ButtonScene stage;
  app.attach(stage.scene);
  app.frame(0.1f);

  Object& later = stage.scene.createObject("Overlay");
  // The canvas is made after attach() with a size no window here has, so a match can come only
  // from the app setting it during the next frame.
  auto& canvas = later.addComponent<ui::Canvas>(ui::CanvasOptions{.screenSize = {1.0f, 1.0f}});
  app.frame(0.1f);
  const glm::ivec2 window = app.window().drawableSize();
  EXPECT_EQ(canvas.screenSize(), glm::vec2(window));
}

TEST(HeadlessApp, HoldsDrawingUntilTheSceneIsReadyAndThenAsksNoMore) {
  AppDesc desc;
  desc.headless = true;
  App app(desc);
  ButtonScene stage;
  app.attach(stage.scene);
  int asked = 0;
  // The condition is asked once a frame and holds on the third. Six frames run below, so a count
  // of 3 also shows that the asking stops after the first yes.
  app.holdDrawingUntil([&] { return ++asked == 3; });
  LogCapture capture;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(app.frame(0.1f));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(stage.scene.clock().frameCount, 6u) << "held frames still tick the scene";
  // A hold that ends because the scene became ready is not worth a log line, unlike one that runs
  // out.
  EXPECT_TRUE(capture.lines.empty());
}

TEST(HeadlessApp, HeldFramesGetASixtiethOfASecondHoweverLongTheyTook) {
  AppDesc desc;
  desc.headless = true;
  App app(desc);
  ButtonScene stage;
  app.attach(stage.scene);
  int asked = 0;
  app.holdDrawingUntil([&] { return ++asked == 3; });
  for (int i = 0; i < 3; ++i) {
    // 40 ms is well above a sixtieth of a second, about 16.7 ms, so a measured time could not pass
    // for the fixed one. The third frame, whose condition says yes, still gets the fixed time.
    SDL_Delay(40);
    app.frame();
    EXPECT_FLOAT_EQ(stage.scene.clock().deltaTime, 1.0f / 60.0f) << "held frame " << i + 1;
  }
  SDL_Delay(40);
  app.frame();
  // The limit lies between the 0.0167 s of a held frame and the 0.04 s slept.
  EXPECT_GT(stage.scene.clock().deltaTime, 0.03f) << "once shown, frames take the real time";
}

TEST(HeadlessApp, DrawsASceneThatIsNeverReadyOnceTheHoldRunsOutAndSaysSo) {
  struct Case {
    float frame;
    float hold;
    // With frames of 0.1 s the held time goes 0.1, 0.2, 0.3 and passes 0.25 at the third ask. A 5
    // s frame counted whole would use up 0.5 s at the first ask; the second ask shows that it was
    // cut.
    int asked;
  };
  // Frames count as the game time they get, so a long frame uses up only a cut frame's worth.
  for (const Case c : {Case{0.1f, 0.25f, 3}, Case{5.0f, 0.5f, 2}}) {
    AppDesc desc;
    desc.headless = true;
    App app(desc);
    ButtonScene stage;
    app.attach(stage.scene);
    int asked = 0;
    app.holdDrawingUntil(
        [&] {
          ++asked;
          return false;
        },
        c.hold);
    LogCapture capture;
    // More frames than either case needs, so further asking or a repeated log line would show in
    // the counts below.
    for (int i = 0; i < 5; ++i) app.frame(c.frame);
    EXPECT_EQ(asked, c.asked) << "frames of " << c.frame << " s, held for " << c.hold << " s";
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("not ready"), std::string::npos);
  }
}

// Runs an App with a real SDL window on the dummy drivers and the button scene attached. Tests
// push SDL events and then call frame(), which handles the queued ones.
class DummyVideoApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drivers must be chosen before the App is made, because SDL reads these variables when it
    // starts its subsystems.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    app = std::make_unique<App>();
    if (!app->window().isSystemWindow()) GTEST_SKIP() << "SDL has no dummy video driver";
    app->attach(stage.scene);
  }
  void TearDown() override {
    // The app goes first, while the scene it is attached to and the driver settings it started
    // with are still there.
    app.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  // `windowEvent` has a meaning only with SDL_WINDOWEVENT; other types leave it at 0.
  void push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    // The app's lifecycle events are taken by its event filter and never queued.
    SDL_PushEvent(&e);
  }
  // Declared before the app so that it outlives it: members are destroyed in reverse order.
  ButtonScene stage;
  std::unique_ptr<App> app;
};

TEST_F(DummyVideoApp, LosingFocusPausesTheGameAndRegainingItResumesIt) {
  std::vector<bool> changes;
  app->setOnPause([&](bool paused) { changes.push_back(paused); });
  app->frame(0.1f);
  // Taken before the focus is lost, so the check below also covers the frame that handles the
  // loss: it must not tick the scene either.
  const auto frames = stage.scene.clock().frameCount;

  push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  app->frame(0.1f);
  EXPECT_TRUE(app->paused());
  app->frame(5.0f);
  EXPECT_EQ(stage.scene.clock().frameCount, frames) << "no game time passes while paused";

  push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
  const double before = stage.scene.clock().time;
  // The first frame back is told that 5 s passed, yet it may move the clock by less than 0.1 s;
  // otherwise the game would leap ahead on return.
  app->frame(5.0f);
  EXPECT_FALSE(app->paused());
  EXPECT_LT(stage.scene.clock().time - before, 0.1) << "the time away is not counted";
  // The callback runs once for each change, not for each paused frame.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// No sound is heard before the first frame is seen, so the player does not wait for the device.
TEST_F(DummyVideoApp, TheSoundDeviceOpensAtTheFrameAfterTheFirstOneShownAndKeepsTheMute) {
  EXPECT_EQ(app->audio().name(), "silent");
  app->audio().setMuted(true);
  app->frame(0.1f);
  EXPECT_EQ(app->audio().name(), "silent") << "the first frame is shown first";
  app->frame(0.1f);
  if (app->audio().name() != "SDL_mixer") GTEST_SKIP() << "SDL_mixer cannot open the dummy driver";
  // The global device must be switched along with the app's own, or sources would go on playing
  // into the silent one.
  EXPECT_EQ(&audioDevice(), &app->audio()) << "sources play through it";
  EXPECT_TRUE(app->audio().muted());
}

TEST_F(DummyVideoApp, GoingToTheBackgroundSavesAndPausesUntilTheAppComesBack) {
  int saves = 0;
  app->setOnBackground([&] { ++saves; });
  // No frame runs between this push and the check. A mobile system may suspend the process soon
  // after the announcement, so a save left to the next frame might not happen.
  push(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(saves, 1) << "the save runs as the system announces it, not a frame later";
  app->frame(0.1f);
  EXPECT_TRUE(app->paused());
  push(SDL_APP_DIDENTERFOREGROUND);
  app->frame(0.1f);
  EXPECT_FALSE(app->paused());
}

// As a browser page hidden and shown between two frames.
TEST_F(DummyVideoApp, ABackgroundToldDirectlyPausesAtOnceAndTheTimeAwayIsNotCounted) {
  int saves = 0;
  std::vector<bool> changes;
  app->setOnBackground([&] { ++saves; });
  app->setOnPause([&](bool paused) { changes.push_back(paused); });
  app->frame(0.1f);
  // Nothing goes through the event queue here: the save and the pause must both be done when the
  // call returns.
  app->setInBackground(true);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(app->paused()) << "before the next frame";
  app->setInBackground(false);
  EXPECT_FALSE(app->paused());
  const double before = stage.scene.clock().time;
  // The pause began and ended without a frame in between, so the app has to remember on resuming
  // that the next frame's time is not to be counted.
  app->frame(5.0f);
  EXPECT_LT(stage.scene.clock().time - before, 0.1) << "the time away is not counted";
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(DummyVideoApp, LowMemoryLetsGoOfWhatCanBeMadeAgainOnTheLoopsNextFrame) {
  int calls = 0;
  app->setOnLowMemory([&] { ++calls; });
  // The push itself must not run the callback, as the system may announce low memory on another
  // thread; the work waits for the loop's own frame.
  push(SDL_APP_LOWMEMORY);
  EXPECT_EQ(calls, 0) << "the system's thread only leaves word";
  LogCapture capture;
  app->frame(0.1f);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_NE(capture.lines[0].find("low on memory"), std::string::npos);
  // The request is used up by the frame that served it, so a second frame must not repeat the
  // call.
  app->frame(0.1f);
  EXPECT_EQ(calls, 1);
}

TEST_F(DummyVideoApp, MouseClicksReachTheUiAndClosingTheWindowQuits) {
  // Taken from size() and not drawableSize(), because SDL gives mouse positions in window points.
  const glm::ivec2 mid = app->window().size() / 2;
  SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, mid.x, mid.y);
  SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, mid.x, mid.y);
  SDL_PushEvent(&down);
  SDL_PushEvent(&up);
  app->frame(0.1f);
  app->frame(0.1f);
  EXPECT_EQ(stage.clicks, 1);

  // Shows that the loop was still willing to go on, so the false below comes from the quit event.
  EXPECT_TRUE(app->frame(0.1f));
  push(SDL_QUIT);
  EXPECT_FALSE(app->frame(0.1f));
  EXPECT_TRUE(app->quitRequested());
}

// Each of the signals that ask a program to end in order ends the loop as the close button does,
// with or without a window, and the app gives the signals back as it found them.
void expectEachCloseSignalEndsTheLoop(const std::function<std::unique_ptr<App>()>& make) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // With a null new action, sigaction only reads the handler in place and changes nothing.
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    {
      ButtonScene stage;
      // A new app for each signal, so a quit asked for by one cannot pass for the effect of the
      // next.
      const std::unique_ptr<App> app = make();
      app->attach(stage.scene);
      EXPECT_TRUE(app->frame(0.1f));
      // raise() returns after the handler has run. Without the app's handler in place, the default
      // action would end the test program here.
      raise(signal);
      EXPECT_FALSE(app->frame(0.1f)) << "the frame that sees it is the last";
      EXPECT_TRUE(app->quitRequested());
      app->detach();
    }
    struct sigaction after {};
    // Read after the inner scope has closed, since it is the app's destruction that must put the
    // earlier handler back.
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

TEST(HeadlessApp, EachCloseSignalEndsTheLoopAsTheCloseButtonDoes) {
  expectEachCloseSignalEndsTheLoop([] {
    AppDesc desc;
    desc.headless = true;
    return std::make_unique<App>(desc);
  });
}

TEST_F(DummyVideoApp, EachCloseSignalEndsTheLoopAsTheCloseButtonDoes) {
  // The fixture's app has to be gone before the helper notes the handlers, or the ones it compares
  // with would be those of another live app. The dummy drivers stay set, so the apps made below
  // use them too.
  app->detach();
  app.reset();
  expectEachCloseSignalEndsTheLoop([] { return std::make_unique<App>(); });
}

}  // namespace
}  // namespace engine
