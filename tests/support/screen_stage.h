/*
 * Runs a test against a whole scene without a window, a sound card or Android. SetUpTestSuite
 * registers the component types, then SetUp fills the scene, points the game's shared context at
 * this fixture's members and opens the main panel. A test acts through Tap, VideoAnswer and
 * Frames; nothing in the scene moves until a tick. What the game did is then read back from the
 * recorders: the spy's calls, the clips played, the notices posted and the log lines. TearDown
 * unhooks the shared state before those recorders are destroyed.
 */
#pragma once
/// The game around a screen under test, as the bootstrap builds it: a canvas with its five layer
/// roots, an event system for taps, the main HUD open, the stage objects with the stage flow, the
/// configuration and string table from the shipped assets, a player record in memory, and the
/// adverts bridge started against a stand-in for the Android side that remembers every call.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/android.h"
#include "engine/audio/audio.h"
#include "engine/device/device.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_components.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/debug/ScriptVerbs.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Shooting.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/toggleChange.h"
#include "tests/support/screen_test_parts.h"

namespace test_support {

/// Stands for the Android side: remembers the methods called and the analytics events sent.
class AndroidSpy : public engine::android::Backend {
 public:
  bool callStatic(std::string_view, std::string_view method,
                  std::span<const std::string> args) override {
    methods.emplace_back(method);
    // Only the first argument of a SendEvent is kept. A SendEvent without arguments still shows in
    // `methods` but adds nothing here.
    if (method == "SendEvent" && !args.empty()) events.push_back(args[0]);
    return true;
  }
  std::string_view name() const override { return "spy"; }

  std::vector<std::string> methods;
  std::vector<std::string> events;
};

// Googletest makes a new fixture object for each test, so the store, scene and recorded lists
// start empty. The managers reached through GetInstance() and the static context outlast the
// object, which is why TearDown has to reset them.
class ScreenStage : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  static void SetUpTestSuite() {
    engine::ui::registerUiComponents();
    engine::registerRenderComponents();
    engine::registerFractureComponents();
    engine::registerPhysicsComponents();
    game::RegisterShootingComponents();
    game::RegisterShopComponents();
  }

  void SetUp() override {
    engine::setAudioDevice(&audio);
    // Each line lands in one list only: errors in `errors`, everything else, Info included, in
    // `lines`. LogCapture differs, as it drops Info and puts errors in both.
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      (severity == engine::log::Severity::Error ? errors : lines).emplace_back(line);
    });
    engine::registerTemplates(resources);
    engine::ui::registerSprites(resources);
    engine::registerAudio(resources);
    // Resources are pumped only inside a tick, so whatever waits for the pump needs Frames() to
    // get on.
    scene->addSystem(engine::Phase::Input, [this](float) { resources.pump(); });
    // The process id keeps test programs running at the same time apart: process 4321 uses
    // veltrap_screens_4321. Tests within one program share the name, so TearDown removes the
    // folder after each.
    dataDir =
        std::filesystem::temp_directory_path() / ("veltrap_screens_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    device = std::make_unique<engine::Device>(dataDir.string());
    auto made = std::make_unique<AndroidSpy>();
    // The bare pointer has to be taken before the move, which hands ownership of the spy to the
    // bridge.
    spy = made.get();
    bridge.setBackend(std::move(made));
    bridge.attach(*scene);
    // The context gets bare pointers to this fixture's own members, good only while the fixture
    // lives. They are set before the configuration is read and the screens open.
    game::GameContext::scene = scene.get();
    game::GameContext::resources = &resources;
    game::GameContext::store = &store;
    game::GameContext::sequenceHost =
        &scene->createObject("GameManager").addComponent<engine::Behaviour>();
    game::GameContext::android = &bridge;
    game::GameContext::device = device.get();
    game::I18nManager::OnInit("Config/lan_en");
    Read(game::GameDataManager::Document::Gun, "Config/gun");
    Read(game::GameDataManager::Document::Target, "Config/target");
    Read(game::GameDataManager::Document::Level, "Config/level");

    // A player who has played before: no first-start sequence.
    store.setString(game::PlayerInfoManager::KEY_DATETIME, "2026:01:01");
    // Today is set to the same fixed date as the stored one, and both are in place before the
    // player's record is read.
    game::PlayerInfoManager::SetToday("2026:01:01");
    Player().ReadDataFromCache();
    Player().Sound(true);

    engine::Object& gun = scene->createObject("Gun");
    gunObj = &scene->createObject("gunObj", &gun);
    target = &scene->createObject("Target");
    scene->createObject("Camera");
    game::StrategyManager::GetInstance().OnInit();

    canvas.addComponent<engine::ui::Canvas>();
    canvas.addComponent<engine::ui::RectTransform>();
    for (const char* layer : {"MapRoot", "MapEffectRoot", "UIRoot", "UIEffectRoot", "TipRoot"})
      scene->createObject(layer, &canvas)
          .addComponent<engine::ui::RectTransform>()
          .stretchToParent();
    // Its parent is one of the layers made by the loop above, so this must follow it. With the
    // raycast target off, the text does not take taps.
    scene->createObject("Prompt", canvas.findChild("UIEffectRoot"))
        .addComponent<engine::ui::Text>()
        .setRaycastTarget(false);
    scene->createObject("EventSystem").addComponent<engine::ui::EventSystem>();
    scene->createObject("Clock").addComponent<ScreenClock>();
    // The object must bear this name, because VideoAnswer addresses its message to it.
    scene->createObject(game::SDKManager::OBJECT_NAME).addComponent<game::SDKManager>();
    game::UIManager::OnInit(std::make_unique<game::UIFactory>(), &canvas);
    game::UIManager::OnOpenUI(game::UIConfig::UI_MAINPANEL, 0, {}, game::UILayer::Map, 0);
    // Observed only from here on: a notice sent while the main panel was being opened is not in
    // `posted`, but those of the first frame below are.
    game::NoticeDispatcher::GetInstance().SetObserver(
        [this](int id, int tag) { posted.emplace_back(id, tag); });
    Frames(1);
  }

  // The UI is reset while its objects still exist, and only then does the scene go. The log sink
  // stays until after that, so lines logged during the shutdown are still caught. From
  // scene.reset() on, `canvas`, `gunObj` and `target` dangle.
  void TearDown() override {
    game::UIManager::Reset();
    scene.reset();
    game::ResetSharedState();
    engine::log::setSink({});
    engine::setAudioDevice(nullptr);
    std::filesystem::remove_all(dataDir);
  }

  // A failed ASSERT leaves only this function: SetUp carries on with the next document, though the
  // test is already marked as failed.
  void Read(game::GameDataManager::Document document, const char* path) {
    const auto text = resources.load<engine::TextAsset>(path);
    ASSERT_TRUE(text) << path;
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(document, path, text->text));
  }

  static game::PlayerInfoManager& Player() { return game::PlayerInfoManager::GetInstance(); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) scene->tick(kFrame);
  }
  /// Taps the object at `path` (from the canvas) through the event system; "" when the tap
  /// reached it, otherwise why not.
  std::string TryTap(const std::string& path) { return game::TapByPath(*scene, "Canvas/" + path); }
  /// Taps it and lets a frame pass; fails the test when the tap misses.
  void Tap(const std::string& path) {
    EXPECT_EQ(TryTap(path), "") << path;
    Frames(1);
  }
  engine::Object* Find(const std::string& path) const { return canvas.findPath(path); }
  // A missing object fails the test as well as giving false, so expecting something to be hidden
  // cannot pass on a misspelt path.
  bool Shown(const std::string& path) const {
    const engine::Object* object = Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object && object->activeSelf();
  }
  // Fails the test and gives "" both when the object is missing and when it has no Text.
  std::string TextAt(const std::string& path) const {
    const engine::Object* object = Find(path);
    const auto* text = object ? object->getComponent<engine::ui::Text>() : nullptr;
    EXPECT_NE(text, nullptr) << path;
    return text ? text->text() : "";
  }
  /// The Android side's answer to a rewarded video, delivered in the next frame.
  void VideoAnswer(std::string_view event) {
    const std::string text = nlohmann::json{{"eventName", event}, {"msg", ""}}.dump();
    ASSERT_TRUE(
        bridge.messages()->post({game::SDKManager::OBJECT_NAME, "OnRewardedVideoEvent", text}));
    Frames(1);
  }
  // Counts by id whatever the tag, since SetUp: with (3,0), (3,1) and (5,0) posted, Posted(3) is
  // 2. The list is not cleared between steps, so a test of one step compares the counts before and
  // after it.
  int Posted(int id) const {
    int count = 0;
    for (const auto& [notice, tag] : posted) count += notice == id ? 1 : 0;
    return count;
  }
  /// Error lines other than those the shop writes on every entry tap.
  std::vector<std::string> Errors() const {
    std::vector<std::string> kept;
    for (const std::string& e : errors)
      if (e.find("OnShopItemClick") == std::string::npos) kept.push_back(e);
    return kept;
  }

  RecordingAudio audio;
  engine::Resources resources{VELTRAP_ASSETS};
  std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
  // Initialised from `scene`, so it must stay declared after it.
  engine::Object& canvas = scene->createObject("Canvas");
  engine::MemoryStore store;
  std::filesystem::path dataDir;
  std::unique_ptr<engine::Device> device;
  // Holds a silent backend until SetUp puts the spy in its place.
  engine::android::Bridge bridge{engine::android::makeSilentBackend()};
  AndroidSpy* spy = nullptr;
  engine::Object* gunObj = nullptr;
  engine::Object* target = nullptr;
  std::vector<std::pair<int, int>> posted;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

}  // namespace test_support
