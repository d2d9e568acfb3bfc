// The whole game in a window of SDL's dummy video driver (no display, no GL: nothing is drawn),
// driven through SDL's own event queue: fingers, the mouse and the wheel, and the system's
// lifecycle events, as a phone or a desktop sends them.

#include "app/game_session.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/storage/float_bits.h"
#include "engine/storage/store.h"
#include "engine/ui/rect_transform.h"
#include "game/boot/GameManager.h"
#include "game/camera/CamMove.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIManager.h"

namespace {

namespace fs = std::filesystem;
using game::NoticeConfig;
using game::UIConfig;

constexpr float kFrame = 1.0f / 60.0f;

/// How a player points: a finger on a touch screen, or the mouse on a desktop.
enum class Pointer { Finger, Mouse };

std::string NameOf(const ::testing::TestParamInfo<Pointer>& info) {
  return info.param == Pointer::Finger ? "finger" : "mouse";
}
void PrintTo(Pointer pointer, std::ostream* out) {
  *out << (pointer == Pointer::Finger ? "a finger" : "the mouse");
}

class WindowedGame : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dataDir = fs::temp_directory_path() /
              ("veltrap_session_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
  }

  void TearDown() override {
    game::NoticeDispatcher::GetInstance().SetObserver({});
    session.Stop();
    game::ResetSharedState();
    engine::log::setFile("");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(dataDir);
  }

  /// Starts the game (on the free-look camera when asked) and plays frames until its stage
  /// stands.
  void Start(bool freeLook = false) {
    app::Options options;
    options.dataDir = dataDir.string();
    options.assetDir = VELTRAP_ASSETS;
    options.fixedFrames = true;
    options.frameSeconds = kFrame;
    options.seed = 1;
    options.android = "silent";
    options.freeLook = freeLook;
    std::string error;
    ASSERT_TRUE(session.Start(options, error)) << error;
    if (!session.app().window().isSystemWindow()) GTEST_SKIP() << "SDL has no dummy video driver";
    for (int i = 0; i < 600 && !app::GameSession::StageIsPlayable(); ++i) session.Frame();
    ASSERT_TRUE(app::GameSession::StageIsPlayable());
    // The gun takes a moment to come to its place and be ready to fire.
    Frames(60);
    game::NoticeDispatcher::GetInstance().SetObserver(
        [this](int id, int) { posted.push_back(id); });
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) session.Frame();
  }
  bool Posted(int id) const { return std::find(posted.begin(), posted.end(), id) != posted.end(); }

  /// The window's size in points (the dummy window draws as many pixels as it has points).
  glm::vec2 Window() { return glm::vec2(session.app().window().size()); }

  /// The centre of a UI object, in the pixels the game counts from the lower left.
  glm::vec2 CentreOf(const engine::Object* object) {
    EXPECT_NE(object, nullptr);
    const auto* rect = object ? object->getComponent<engine::ui::RectTransform>() : nullptr;
    EXPECT_NE(rect, nullptr);
    return rect ? rect->screenRect().center() : glm::vec2(0.0f);
  }
  engine::Object* HudChild(const char* path) {
    const game::UIBase* hud = game::UIManager::GetUI(UIConfig::UI_MAINPANEL);
    return hud && hud->UIRoot() ? hud->UIRoot()->findPath(path) : nullptr;
  }

  // --- SDL's events, as the system sends them ---
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  /// An event with nothing but its type. The app's lifecycle events are taken by its event
  /// filter as they are pushed, so SDL reports them as not queued.
  static void PushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }
  /// A finger event at `at` (game pixels, from the lower left).
  void Finger(Uint32 type, SDL_FingerID finger, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = at.x / Window().x;
    e.tfinger.y = 1.0f - at.y / Window().y;
    e.tfinger.pressure = 1.0f;
    Push(e);
  }
  /// A mouse button event at `at` (game pixels, from the lower left).
  void MouseButton(Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(Window().y - at.y);
    Push(e);
  }
  /// A tap, down in one frame and up in the next, with a finger or the mouse.
  void Tap(Pointer pointer, glm::vec2 at) {
    if (pointer == Pointer::Finger)
      Finger(SDL_FINGERDOWN, 7, at);
    else
      MouseButton(SDL_MOUSEBUTTONDOWN, at);
    Frames(1);
    if (pointer == Pointer::Finger)
      Finger(SDL_FINGERUP, 7, at);
    else
      MouseButton(SDL_MOUSEBUTTONUP, at);
    Frames(1);
  }

  /// The record as the file on disk holds it now, read beside the game's own store.
  std::vector<engine::KeyValueStore::Entry> OnDisk() {
    std::vector<engine::KeyValueStore::Entry> entries;
    sqlite3* db = nullptr;
    const std::string path = (dataDir / "record.db").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot read " << path << ": " << sqlite3_errmsg(db);
      sqlite3_close(db);
      return entries;
    }
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT key, kind, int_value, float_bits, text_value FROM entries "
                       "ORDER BY key",
                       -1, &rows, nullptr);
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
      const std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
      if (kind == "int")
        entries.push_back({key, static_cast<std::int32_t>(sqlite3_column_int64(rows, 2))});
      else if (kind == "float")
        entries.push_back({key, engine::floatFromBits(
                                    static_cast<std::uint32_t>(sqlite3_column_int64(rows, 3)))});
      else
        entries.push_back(
            {key, std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 4)))});
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return entries;
  }

  game::CamMove& FreeLook() {
    engine::Object* camera = nullptr;
    for (std::size_t i = 0; i < session.scene().rootCount() && !camera; ++i)
      if (session.scene().root(i)->name() == "FreeLookCamera") camera = session.scene().root(i);
    EXPECT_NE(camera, nullptr);
    auto* move = camera ? camera->getComponent<game::CamMove>() : nullptr;
    EXPECT_NE(move, nullptr);
    return *move;
  }

  fs::path dataDir;
  app::GameSession session;
  std::vector<int> posted;
};

class AnyPointer : public WindowedGame, public ::testing::WithParamInterface<Pointer> {};

TEST_P(AnyPointer, TappingTheShootButtonFires) {
  Start();
  const glm::vec2 button = CentreOf(HudChild("Offset/buttonShoot"));
  Tap(GetParam(), button);
  EXPECT_TRUE(Posted(NoticeConfig::NOTICE_SHOOT));
}

TEST_P(AnyPointer, TappingAScreensButtonsOpensAndClosesTheShop) {
  Start();
  Tap(GetParam(), CentreOf(HudChild("Offset/btn_prop")));
  Frames(30);
  const game::UIBase* shop = game::UIManager::GetUI(UIConfig::UI_SHOP);
  ASSERT_TRUE(shop && shop->Active()) << "the HUD's shop button opens the shop";
  EXPECT_FALSE(Posted(NoticeConfig::NOTICE_SHOOT)) << "the tap went to the button, not the gun";

  Tap(GetParam(), CentreOf(shop->UIRoot()->findPath("Offset/img_bg/btn_close")));
  Frames(30);
  shop = game::UIManager::GetUI(UIConfig::UI_SHOP);
  EXPECT_FALSE(shop && shop->Active()) << "its close button closes it";
}

INSTANTIATE_TEST_SUITE_P(FingerAndMouse, AnyPointer,
                         ::testing::Values(Pointer::Finger, Pointer::Mouse), NameOf);

TEST_F(WindowedGame, SpreadingTwoFingersBringsTheFreeLookCameraNearer) {
  Start(true);
  game::CamMove& camera = FreeLook();
  const float before = camera.targetDistance;
  const glm::vec2 middle = Window() * glm::vec2(0.5f, 0.55f);
  Finger(SDL_FINGERDOWN, 1, middle - glm::vec2(40.0f, 0.0f));
  Finger(SDL_FINGERDOWN, 2, middle + glm::vec2(40.0f, 0.0f));
  Frames(1);
  for (float spread = 50.0f; spread <= 200.0f; spread += 10.0f) {
    Finger(SDL_FINGERMOTION, 1, middle - glm::vec2(spread, 0.0f));
    Finger(SDL_FINGERMOTION, 2, middle + glm::vec2(spread, 0.0f));
    Frames(1);
  }
  const float spread = camera.targetDistance;
  EXPECT_LT(spread, before - 0.5f);

  for (float gap = 190.0f; gap >= 40.0f; gap -= 10.0f) {
    Finger(SDL_FINGERMOTION, 1, middle - glm::vec2(gap, 0.0f));
    Finger(SDL_FINGERMOTION, 2, middle + glm::vec2(gap, 0.0f));
    Frames(1);
  }
  Finger(SDL_FINGERUP, 1, middle - glm::vec2(40.0f, 0.0f));
  Finger(SDL_FINGERUP, 2, middle + glm::vec2(40.0f, 0.0f));
  Frames(1);
  EXPECT_GT(camera.targetDistance, spread + 0.5f) << "pinching them together takes it back";
}

TEST_F(WindowedGame, TheMouseWheelZoomsTheFreeLookCameraANotchAtATime) {
  Start(true);
  game::CamMove& camera = FreeLook();
  const float before = camera.targetDistance;
  auto wheel = [](float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
  };
  Push(wheel(1.0f));
  Frames(1);
  // A notch is a tenth on the wheel's axis, times the camera's sensitivity.
  const float notch = 0.1f * camera.mouseSettings.wheelSensitivity;
  EXPECT_NEAR(camera.targetDistance, std::max(before - notch, camera.distanceRange.min), 1e-4f);
  Push(wheel(-2.0f));
  Frames(1);
  EXPECT_GT(camera.targetDistance, before) << "turned back, it goes farther";
}

TEST_F(WindowedGame, TheBackgroundPausesTheGameAndItsSoundKeepsTheRecordAndResumesWhereItWas) {
  Start();
  // A sound that would go on for ever, so it is surely playing when the game leaves.
  engine::AudioSource& hum =
      session.scene().createObject("Hum").addComponent<engine::AudioSource>();
  hum.setClip(game::GameContext::resources->load<engine::AudioClip>("Audio/bu1"));
  hum.setLoop(true);
  hum.play();
  // The phone takes the screen away while a shot is in flight.
  Tap(Pointer::Finger, CentreOf(HudChild("Offset/buttonShoot")));
  ASSERT_TRUE(Posted(NoticeConfig::NOTICE_SHOOT));
  ASSERT_GT(Mix_Playing(-1), 0);
  const auto record = game::GameContext::store->entries();
  const double time = session.scene().clock().time;
  const auto frames = session.scene().clock().frameCount;

  // A finger is down as it goes; its lift never comes.
  Finger(SDL_FINGERDOWN, 3, Window() * 0.5f);
  PushType(SDL_APP_WILLENTERBACKGROUND);
  PushType(SDL_APP_DIDENTERBACKGROUND);
  Frames(20);
  EXPECT_TRUE(session.app().paused());
  EXPECT_EQ(session.scene().clock().frameCount, frames) << "the game stops";
  EXPECT_EQ(Mix_Paused(-1), Mix_Playing(-1)) << "and every sound holds";
  EXPECT_EQ(session.app().input().touchCount(), 0u) << "the finger left down is lifted";
  EXPECT_EQ(game::GameContext::store->entries(), record);
  EXPECT_TRUE(game::GameContext::store->healthy());
  EXPECT_EQ(OnDisk(), record) << "what a process started after this one is killed would read";

  PushType(SDL_APP_WILLENTERFOREGROUND);
  PushType(SDL_APP_DIDENTERFOREGROUND);
  Frames(1);
  EXPECT_FALSE(session.app().paused());
  EXPECT_EQ(Mix_Paused(-1), 0) << "the sound goes on";
  EXPECT_NEAR(session.scene().clock().time, time + kFrame, 1e-6)
      << "the time away is not game time";
  EXPECT_TRUE(app::GameSession::StageIsPlayable());
  EXPECT_EQ(game::GameContext::store->entries(), record);
  // The shot left in flight lands now: the target breaks and level 1 is won.
  const game::UIBase* success = nullptr;
  for (int i = 0; i < 300 && !(success && success->Active()); ++i) {
    Frames(1);
    success = game::UIManager::GetUI(UIConfig::UI_SUCCESS);
  }
  EXPECT_TRUE(success && success->Active()) << "and the game plays on";
  EXPECT_NE(game::GameContext::store->entries(), record) << "and what it won is saved";
}

TEST_F(WindowedGame, LowOnMemoryTheGameLetsGoOfWhatItSaysAndPlaysOn) {
  Start();
  std::vector<std::string> said;
  engine::log::setSink([&](engine::log::Severity, std::string_view line) {
    if (line.find("memory") != std::string_view::npos ||
        line.find("let go of") != std::string_view::npos)
      said.emplace_back(line);
  });
  PushType(SDL_APP_LOWMEMORY);
  Frames(1);
  engine::log::setSink({});
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("low on memory"), std::string::npos) << said[0];
  int released = -1;
  ASSERT_EQ(std::sscanf(said[1].c_str(), "resources: let go of %d cached", &released), 1)
      << said[1];
  EXPECT_GT(released, 0);

  // What was let go loads again when asked for: the shop's screen and its pictures.
  Tap(Pointer::Finger, CentreOf(HudChild("Offset/btn_prop")));
  Frames(30);
  const game::UIBase* shop = game::UIManager::GetUI(UIConfig::UI_SHOP);
  EXPECT_TRUE(shop && shop->Active());
  Tap(Pointer::Finger, CentreOf(shop->UIRoot()->findPath("Offset/img_bg/btn_close")));
  Frames(30);
  posted.clear();
  Tap(Pointer::Finger, CentreOf(HudChild("Offset/buttonShoot")));
  EXPECT_TRUE(Posted(NoticeConfig::NOTICE_SHOOT));
}

/// The trace of `seconds` of autoplay, headless, on a fresh record in `folder`.
std::vector<std::string> PlayedTrace(const fs::path& folder, double seconds) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  app::Options options;
  options.headless = true;
  options.autoplay = true;
  options.seed = 7;
  options.dataDir = folder.string();
  options.assetDir = VELTRAP_ASSETS;
  options.traceFile = (folder / "trace.jsonl").string();
  app::GameSession session;
  std::string error;
  EXPECT_TRUE(session.Start(options, error)) << error;
  while (session.scene().clock().time < seconds && session.Frame()) {
  }
  session.Stop();
  std::vector<std::string> lines;
  std::ifstream trace(options.traceFile);
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  return lines;
}

TEST(SharedState, AGamePlayedResetAndPlayedAgainLeavesTheSameTrace) {
  const fs::path folder =
      fs::temp_directory_path() / ("veltrap_replay_" + std::to_string(::getpid()));
  const std::vector<std::string> first = PlayedTrace(folder, 40.0);
  game::ResetSharedState();
  const std::vector<std::string> second = PlayedTrace(folder, 40.0);
  game::ResetSharedState();
  fs::remove_all(folder);
  // Long enough to clear several steps, so a record or stage left over from the first game
  // would show in the second.
  const auto cleared = std::count_if(first.begin(), first.end(), [](const std::string& line) {
    return line.find("NOTICE_HIT_THE_TARGET") != std::string::npos;
  });
  EXPECT_GE(cleared, 3);
  EXPECT_EQ(first, second);
}

}  // namespace
