/*
 * Drives the main HUD the way the running game does and checks what the player would see and hear.
 * The fixture builds a canvas with its layers, loads the shipped templates and levels, and ticks a
 * scene by hand. Input goes in as taps through the event system, as notices on the dispatcher, or
 * as changes to the player record. Results are read from widgets, from recorded sounds and log
 * lines, and from the shot notices the HUD sends. The HUD keeps state such as charge and fire time
 * while it is open, so tests that loop over cases either wait that state out or close and reopen
 * it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_components.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/ScriptVerbs.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/MoveObject.h"
#include "game/ui/UIManager.h"
#include "tests/support/refresh_rates.h"
#include "tests/support/screen_test_parts.h"

namespace {

namespace fs = std::filesystem;
using engine::Object;
using engine::ui::Image;
using engine::ui::RectTransform;
using game::NoticeConfig;
using game::PlayerInfoManager;
using game::SystemConfig;
using game::UIConfig;
using game::UILayer;
using game::UIManager;

using test_support::RecordingAudio;
using test_support::ScreenClock;

constexpr float kFrame = 1.0f / 60.0f;
// Ends in a slash so that a widget path can be appended directly.
constexpr const char* kHud = "Canvas/MapRoot/MainUI/Offset/";

// Records the tag of each shot notice in order: 0 is a plain shot and 1 the super shot.
struct Shots {
  std::vector<int> tags;
  void On(int tag, const std::any&) { tags.push_back(tag); }
};

// Several objects here are handed out by address: the scene, the resources, the audio device and
// the shot recorder. TearDown withdraws them from shared state before the members are destroyed.
class MainHud : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::ui::registerUiComponents(); }

  void SetUp() override {
    engine::setAudioDevice(&audio);
    // Errors go to one list and the other severities to a second, so a test can demand an empty
    // error list while it counts ordinary event lines in the other.
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      (severity == engine::log::Severity::Error ? errors : lines).emplace_back(line);
    });
    engine::registerTemplates(resources);
    engine::ui::registerSprites(resources);
    engine::registerAudio(resources);
    game::GameContext::scene = &scene;
    game::GameContext::resources = &resources;

    canvas.addComponent<engine::ui::Canvas>();
    canvas.addComponent<RectTransform>();
    // Later siblings are drawn and hit first, so anything in UIRoot covers the HUD in MapRoot.
    for (const char* layer : {"MapRoot", "MapEffectRoot", "UIRoot", "UIEffectRoot", "TipRoot"})
      scene.createObject(layer, &canvas).addComponent<RectTransform>().stretchToParent();
    // Takes no raycasts, so this text cannot swallow the taps meant for the HUD.
    scene.createObject("Prompt", canvas.findChild("UIEffectRoot"))
        .addComponent<engine::ui::Text>()
        .setRaycastTarget(false);
    scene.createObject("EventSystem").addComponent<engine::ui::EventSystem>();
    scene.createObject("Clock").addComponent<ScreenClock>();
    UIManager::OnInit(std::make_unique<game::UIFactory>(), &canvas);
    // Notes each opened screen with its layer, in order.
    UIManager::SetObserver([this](int id, UILayer layer) { opened.emplace_back(id, layer); });

    // Levels are the one document read here; the level strip and the last level number depend on
    // them.
    const auto levels = resources.load<engine::TextAsset>("Config/level");
    ASSERT_TRUE(levels);
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(
        game::GameDataManager::Document::Level, "Config/level", levels->text));
    // Puts the player record into a known state without sending notices or saving, so no test
    // depends on a stored record.
    PlayerInfoManager& player = Player();
    player.Sound(true);
    player.Vibration(true);
    player.GotoNextLevelAndStep(1, 1, {.notify = false, .save = false});
    game::NoticeDispatcher::GetInstance().Register(NoticeConfig::NOTICE_SHOOT,
                                                   game::NoticeDataListener(&shots, &Shots::On));
  }

  void TearDown() override {
    // Shared state is reset while the sink and the audio device are still in place, so whatever
    // the reset logs or plays still reaches live members.
    game::ResetSharedState();
    engine::log::setSink({});
    engine::setAudioDevice(nullptr);
  }

  static PlayerInfoManager& Player() { return PlayerInfoManager::GetInstance(); }

  void Open() {
    // Drops the errors of earlier steps, so the list afterwards describes this opening alone.
    errors.clear();
    UIManager::OnOpenUI(UIConfig::UI_MAINPANEL, 0, {}, UILayer::Map, 0);
    // The clock starts at 0, where no shot is accepted yet.
    Frames(1);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) scene.tick(kFrame);
  }
  void Notify(int id, int tag = 0, const std::any& data = {}) {
    game::NoticeDispatcher::GetInstance().Notify(id, tag, data);
  }
  // Taps a widget of the HUD through the event system; fails the test when the tap misses.
  void Tap(const std::string& widget) {
    // TapByPath returns an empty text when the widget was hit and otherwise the reason for the
    // miss.
    EXPECT_EQ(game::TapByPath(scene, kHud + widget), "") << widget;
  }
  Object* Widget(const std::string& path) {
    return canvas.findPath("MapRoot/MainUI/Offset/" + path);
  }
  bool Shown(const std::string& path) {
    Object* object = Widget(path);
    EXPECT_NE(object, nullptr) << path;
    // Looks at the object's own flag and not at its parents: settingOption/sound_on counts as
    // shown even while the closed settingOption hides it.
    return object && object->activeSelf();
  }
  Image& SuperFill() { return *Widget("super_shoot")->getComponent<Image>(); }
  // Ready means that the cover image over the button has been switched off.
  bool SuperReady() { return !Shown("super_shoot/Image"); }
  // The frames also run after the last hit, so Hits(6, 10) covers sixty frames.
  void Hits(int count, int framesApart) {
    for (int i = 0; i < count; ++i) {
      Notify(NoticeConfig::NOTICE_PLAY_HIT_SOUND);
      Frames(framesApart);
    }
  }
  // Six hits of ten frames each fill the charge. The ASSERT leaves just this helper when it fails;
  // the calling test goes on.
  void MakeSuperShotReady() {
    Hits(6, 10);
    ASSERT_TRUE(SuperReady());
  }
  // Counts matching lines, not occurrences, and does not look at the error list.
  int Logged(std::string_view part) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

  // Members are destroyed in reverse order, so the scene goes before the resources and the audio
  // device that its objects may use.
  RecordingAudio audio;
  engine::Resources resources{VELTRAP_ASSETS};
  engine::Scene scene;
  Object& canvas = scene.createObject("Canvas");
  Shots shots;
  std::vector<std::pair<int, UILayer>> opened;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

TEST_F(MainHud, OpensUnderMapRootWithEveryChildFoundAndTheTemplatesFirstLook) {
  Open();
  EXPECT_EQ(canvas.findPath("MapRoot/MainUI")->parent()->name(), "MapRoot");
  // Comparing with an empty list prints the unexpected lines on failure, which a size check would
  // not.
  EXPECT_EQ(errors, std::vector<std::string>{}) << "nothing the HUD looks up is missing";
  EXPECT_FALSE(Shown("settingOption"));
  EXPECT_TRUE(Shown("btn_task"));
  EXPECT_TRUE(Shown("btn_prop"));
  EXPECT_TRUE(Shown("settingOption/sound_on"));
  EXPECT_FALSE(Shown("settingOption/sound_off"));
  EXPECT_TRUE(Shown("settingOption/vibration_on"));
  EXPECT_FALSE(Shown("settingOption/vibration_off"));
  EXPECT_FALSE(SuperReady());
  EXPECT_EQ(SuperFill().fillAmount(), 0.0f);
  EXPECT_FALSE(Shown("img_moving_gold"));
}

// Two taps are made in each case; the list holds the tags of those that fired.
struct ShotCase {
  const char* what;
  bool canShoot;
  bool stepChangedFirst;
  int framesBetweenTaps;
  std::vector<int> shots;
};

TEST_F(MainHud, TheShootButtonFiresNoFasterThanTheFireRateAndOnlyWhileShootingIsAllowed) {
  // Rounded up to whole frames; the extra frame added in the cases keeps the second tap clear of
  // the exact edge of the interval.
  const int fireRateFrames = static_cast<int>(std::ceil(SystemConfig::fireRate / kFrame));
  const ShotCase cases[] = {
      {"two taps a fire interval apart both fire", true, false, fireRateFrames + 1, {0, 0}},
      {"a second tap within the fire interval is ignored", true, false, 10, {0}},
      {"no tap fires while shooting is not allowed", false, false, fireRateFrames + 1, {}},
      {"a step change holds the next shot back one interval", true, true, fireRateFrames + 1, {0}},
  };
  Open();
  for (const ShotCase& c : cases) {
    shots.tags.clear();
    SystemConfig::canShoot = c.canShoot;
    // Waits out a shot of the previous case, because the same HUD stays open throughout. Without
    // it the first tap could be refused for the wrong reason.
    Frames(fireRateFrames + 1);
    // Starts the interval anew, so the first tap is refused and the single shot expected in that
    // row comes from the second tap.
    if (c.stepChangedFirst) Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
    Tap("buttonShoot");
    Frames(c.framesBetweenTaps);
    Tap("buttonShoot");
    EXPECT_EQ(shots.tags, c.shots) << c.what;
  }
}

TEST_F(MainHud, AnAcceptedShotClosesTheSettingsPanelAndHidesTheRightButtonsARefusedOneDoesNot) {
  Open();
  Tap("btn_setting");
  ASSERT_TRUE(Shown("settingOption"));

  // A refused tap must leave the panel and the buttons as they were.
  SystemConfig::canShoot = false;
  Tap("buttonShoot");
  EXPECT_TRUE(Shown("settingOption"));
  EXPECT_TRUE(Shown("btn_task") && Shown("btn_prop"));

  SystemConfig::canShoot = true;
  Tap("buttonShoot");
  EXPECT_FALSE(Shown("settingOption"));
  EXPECT_FALSE(Shown("btn_task") || Shown("btn_prop"));

  // Tag 1 brings the right buttons back; the same notice with tag 0, sent further down, must leave
  // them hidden.
  Notify(NoticeConfig::NOTICE_SHOW_RIGHTBUTTONS, 1);
  EXPECT_TRUE(Shown("btn_task") && Shown("btn_prop"));
  // Long enough for the fire interval to pass, so the next tap is accepted.
  Frames(60);
  Tap("buttonShoot");
  EXPECT_FALSE(Shown("btn_task") || Shown("btn_prop"));
  Notify(NoticeConfig::NOTICE_SHOW_RIGHTBUTTONS, 0);
  EXPECT_FALSE(Shown("btn_task") || Shown("btn_prop"));
  EXPECT_EQ(shots.tags, (std::vector<int>{0, 0}));
}

struct ChargeCase {
  const char* what;
  int hits;
  int framesApart;
  bool ready;
  float fill;
};

TEST_F(MainHud, TheSuperShotIsReadyAfterSixHitsAtLeastTenFramesApart) {
  // A hit charges for ten frames at 0.0167 a frame, so six hits give 60 * 0.0167 = 1.002, enough
  // to be ready, and five give 0.835. A hit during a running charge starts its ten frames again
  // and does not add to them: two hits five frames apart give 5 + 10 = 15 frames, and six give 5 *
  // 5 + 10 = 35.
  const ChargeCase cases[] = {
      {"six hits ten frames apart", 6, 10, true, 1.0f},
      {"six hits twenty frames apart", 6, 20, true, 1.0f},
      {"five hits", 5, 10, false, 5 * 10 * 0.0167f},
      {"two hits five frames apart charge fifteen frames", 2, 5, false, 15 * 0.0167f},
      {"six hits five frames apart", 6, 5, false, (5 * 5 + 10) * 0.0167f},
  };
  for (const ChargeCase& c : cases) {
    Open();
    Hits(c.hits - 1, c.framesApart);
    // The last hit gets its full ten frames whatever the spacing. The thirty idle frames after it
    // show that the charge does not creep on without hits.
    Hits(1, 10);
    Frames(30);
    EXPECT_EQ(SuperReady(), c.ready) << c.what;
    EXPECT_NEAR(SuperFill().fillAmount(), c.fill, 1e-4f) << c.what;
    // Closing and reopening starts the next case from an empty charge.
    UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
    Frames(1);
  }
}

TEST_F(MainHud, TheSuperShotChargesAndSpinsAtItsSixtyHertzPaceAtEveryRefreshRate) {
  for (const test_support::RefreshRate& c : test_support::kRefreshRates) {
    Open();
    // Five hits a second apart, then 6/60 s: five whole charge steps and six frames of the sixth.
    auto seconds = [&](float length) {
      // Rounds to the nearest whole number of frames at the given rate, so the simulated time can
      // be off by up to half a frame.
      for (int i = 0, n = static_cast<int>(std::lround(length / c.frame)); i < n; ++i)
        scene.tick(c.frame);
    };
    for (int hit = 0; hit < 5; ++hit) {
      Notify(NoticeConfig::NOTICE_PLAY_HIT_SOUND);
      seconds(1.0f);
    }
    Notify(NoticeConfig::NOTICE_PLAY_HIT_SOUND);
    seconds(6.0f / 60.0f);
    // Five hits of ten steps plus six steps of the sixth make 56 steps, a fill of about 0.935 and
    // just short of ready.
    EXPECT_NEAR(SuperFill().fillAmount(), 56 * 0.0167f, 1e-4f) << c.what;
    EXPECT_FALSE(SuperReady()) << c.what;
    seconds(1.0f);
    EXPECT_TRUE(SuperReady()) << c.what;
    // The first 4/60 of this second finish the sixth charge, which leaves 56/60 s of spinning, or
    // 168 degrees. That is below 180, so the angle has not wrapped round. The tolerance is one
    // frame of turning plus half a degree, and the sign of the turn is left open.
    const float spinSeconds = 1.0f - 4.0f / 60.0f;
    const glm::vec3 turned = glm::degrees(glm::eulerAngles(Widget("super_shoot")->localRotation()));
    // 3 degrees each 1/60 s, from the frame after the charge completed.
    EXPECT_NEAR(std::abs(turned.z), 3.0f * 60.0f * spinSeconds, 3.0f * 60.0f * c.frame + 0.5f)
        << c.what;
    UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
    Frames(1);
  }
}

TEST_F(MainHud, TheSuperShotChargesEvenWithTheSoundOff) {
  Open();
  Tap("btn_setting");
  Tap("settingOption/sound_on");
  // Forgets the clicks of the two taps above, so whatever remains would be a hit sound.
  audio.played.clear();
  MakeSuperShotReady();
  EXPECT_EQ(audio.played, std::vector<std::string>{}) << "no hit sound while sound is off";
}

TEST_F(MainHud, TheReadySuperShotSpinsFiresOnceWithItsEventAndChargesAfresh) {
  Open();
  Tap("super_shoot");
  EXPECT_EQ(shots.tags, std::vector<int>{}) << "not ready yet";
  EXPECT_EQ(Logged("Click_Skill"), 0);

  MakeSuperShotReady();
  Object& super = *Widget("super_shoot");
  // The turn begins after the charge has completed, so a few frames are needed before it can be
  // seen.
  Frames(10);
  const glm::vec3 turned = glm::degrees(glm::eulerAngles(super.localRotation()));
  EXPECT_GT(std::abs(turned.z), 1.0f) << "the ready button turns about its z axis";

  // A refused super shot must keep its charge, otherwise the player would lose it for nothing.
  SystemConfig::canShoot = false;
  Tap("super_shoot");
  EXPECT_EQ(shots.tags, std::vector<int>{}) << "the shot rule applies to the super shot too";
  EXPECT_TRUE(SuperReady());

  SystemConfig::canShoot = true;
  // Opens the settings panel so that the checks below can tell a super shot from a plain one,
  // which would close it.
  Tap("btn_setting");
  Tap("super_shoot");
  EXPECT_EQ(shots.tags, std::vector<int>{1});
  EXPECT_EQ(Logged("Click_Skill"), 1);
  EXPECT_FALSE(SuperReady());
  EXPECT_EQ(SuperFill().fillAmount(), 0.0f);
  // The rotation returns to identity, so an empty button does not stay tilted.
  EXPECT_EQ(super.localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(Shown("settingOption")) << "the super shot leaves the settings panel alone";
  EXPECT_TRUE(Shown("btn_prop")) << "and the right buttons";

  // Lets the fire interval pass, so the refusal that follows can be due to nothing but the missing
  // charge.
  Frames(60);
  Tap("super_shoot");
  EXPECT_EQ(shots.tags, std::vector<int>{1});
}

TEST_F(MainHud, WithTheRemoteSwitchOffTheSuperShotKeepsItsChargeAndSendsNoEvent) {
  struct Case {
    const char* text;
    bool fires;
  };
  // A switch text of "0" or "off" stops the super shot, while "1" lets it fire.
  const Case cases[] = {{"", true}, {"1", true}, {"0", false}, {"off", false}};
  for (const Case& c : cases) {
    // Set before the HUD opens, as a remote answer already stored with the player would be.
    Player().getText = c.text;
    Open();
    shots.tags.clear();
    lines.clear();
    MakeSuperShotReady();
    // Rules out the fire interval as the cause, which leaves the switch to decide.
    Frames(60);
    Tap("super_shoot");
    EXPECT_EQ(shots.tags, c.fires ? std::vector<int>{1} : std::vector<int>{}) << c.text;
    EXPECT_EQ(Logged("Click_Skill"), c.fires ? 1 : 0) << c.text;
    EXPECT_EQ(SuperReady(), !c.fires) << c.text;
    // A blocked shot costs nothing: the fill stays at 1 and the button stays ready.
    EXPECT_EQ(SuperFill().fillAmount(), c.fires ? 0.0f : 1.0f) << c.text;
    UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
    Frames(1);
  }
}

TEST_F(MainHud, WithTheRemoteSwitchOffAPlainTapIsStillTheHudsShotThoughTheGunFiresNothing) {
  Player().getText = "0";
  Open();
  Tap("btn_setting");
  // Gets past the first fire interval, so that the tap is judged as an ordinary shot.
  Frames(60);
  Tap("buttonShoot");
  EXPECT_EQ(shots.tags, std::vector<int>{0}) << "the HUD asks the gun, which decides not to fire";
  EXPECT_FALSE(Shown("btn_task") || Shown("btn_prop")) << "Shop and Tasks hide as at any shot";
  EXPECT_FALSE(Shown("settingOption"));
  // Ten frames are shorter than the fire interval. The tap before therefore started the interval
  // although the gun did not fire.
  Frames(10);
  Tap("buttonShoot");
  EXPECT_EQ(shots.tags, std::vector<int>{0}) << "the next tap waits the fire interval";
}

TEST_F(MainHud, TheTraceNamesTheRemoteSwitchAsTheReasonARefusedSuperShotFiredNothing) {
  const fs::path tracePath = fs::path(::testing::TempDir()) / "main_hud_switch_trace.jsonl";
  game::HeadlessTrace trace;
  ASSERT_TRUE(trace.Open(tracePath.string()));
  Player().getText = "0";
  Open();
  // The charge is full and the interval over before the script shoots, so neither can be named as
  // the reason for the refusal.
  MakeSuperShotReady();
  Frames(60);
  game::ScriptPlayer script(scene);
  // The fallback for shooting without a HUD; an empty text means that no error occurred. It is not
  // needed here because the HUD is open.
  game::RegisterUiScriptVerbs(script, scene,
                              [](const std::vector<std::string>&) { return std::string(); });
  std::string error;
  // A script line holds a time in seconds, a verb and its arguments; this one is due at once and
  // asks for the super shot.
  ASSERT_TRUE(script.Load("0 shoot 1\n", error)) << error;
  script.Update();
  // Closed before the file is read back, so that nothing still waits in a buffer.
  trace.Close();
  EXPECT_EQ(shots.tags, std::vector<int>{});
  std::ifstream in(tracePath);
  std::vector<std::string> refusals;
  for (std::string line; std::getline(in, line);) {
    // The trace holds one JSON object per line, and lines without a refusal are passed over.
    const auto entry = nlohmann::json::parse(line);
    if (entry.contains("shotRefused")) refusals.push_back(entry["shotRefused"]["by"]);
  }
  EXPECT_EQ(refusals, std::vector<std::string>{"remote switch"});
}

// The number of cleared steps whose tick should show.
struct StepCase {
  int step;
  int done;
};

TEST_F(MainHud, StepMarkersShowTheClearedStepsAndMarkTheOneBeingPlayed) {
  // There are five markers. Step 6 lies past the last of them, so five ticks show and none is
  // marked as current; step 9 shows that the count stays at five.
  const StepCase cases[] = {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {9, 5}};
  Open();
  for (const StepCase& c : cases) {
    // Notices are left on here, unlike in SetUp, because the open HUD has to redraw for each case.
    Player().GotoNextLevelAndStep(4, c.step, {.save = false});
    for (int i = 0; i < 5; ++i) {
      const std::string marker = "img_step" + std::to_string(i + 1);
      EXPECT_EQ(Shown(marker + "/img_step_over"), i < c.done)
          << "step " << c.step << ", " << marker;
      EXPECT_EQ(Shown(marker + "/img_step_current"), i == c.step - 1)
          << "step " << c.step << ", " << marker;
    }
  }
}

// In the bonus rows done is -1 and never compared, since the markers are hidden there.
struct StripCase {
  const char* what;
  int level;
  int step;
  bool bonus;
  std::string current;
  std::string next;
  int done;
};

TEST_F(MainHud, TheStripAndTheNextLevelNumberTellWhereThePlayerIs) {
  const int last = PlayerInfoManager::LastLevel();
  // The strip cases below rely on 50 as the last level. The content holds more levels than that,
  // so the end is not simply the number of levels.
  ASSERT_EQ(last, 50) << "the shipped content has levels past the last one played";
  const StripCase cases[] = {
      {"an ordinary step", 4, 3, false, "4", "5", 2},
      {"the step before the last level", 49, 5, false, "49", "50", 4},
      {"the last level points at itself", 50, 2, false, "50", "50", 1},
      {"a bonus level after level 5", 5, 1, true, "5", "6", -1},
      {"a later step of a bonus level", 10, 3, true, "10", "11", -1},
      {"the level after a bonus", 6, 1, false, "6", "7", 0},
  };
  Open();
  auto text = [this](const std::string& path) {
    return Widget(path)->getComponent<engine::ui::Text>()->text();
  };
  for (const StripCase& c : cases) {
    // A bonus level follows the last step of its level, whose markers were all done.
    Player().runGoldLevel = false;
    // For a bonus row the player is first put past step 5, which ticks the five markers. Entering
    // the bonus level must then hide them.
    Player().GotoNextLevelAndStep(c.level, c.bonus ? 6 : c.step, {.save = false});
    Player().runGoldLevel = c.bonus;
    Player().GotoNextLevelAndStep(c.level, c.step, {.save = false});
    // A bonus level needs this notice as well; the tests for ordinary steps rely on the change of
    // step alone.
    if (c.bonus) Notify(NoticeConfig::NOTICE_SHOW_TOP_PROGRESS);
    EXPECT_EQ(text("img_step_decorate_l/text_level"), c.current) << c.what;
    EXPECT_EQ(text("img_step_decorate_r/text_level"), c.next) << c.what;
    EXPECT_EQ(Shown("bonus_banner"), c.bonus) << c.what;
    for (int i = 0; i < 5; ++i) {
      const std::string marker = "img_step" + std::to_string(i + 1);
      EXPECT_EQ(Shown(marker), !c.bonus) << c.what << ": no leftover ticks in a bonus level";
      if (!c.bonus) {
        EXPECT_EQ(Shown(marker + "/img_step_over"), i < c.done) << c.what << marker;
      }
    }
  }
}

// The record counts as fresh at level 1, step 1 with nothing ever scored; changing one of these is
// enough to hide the hint.
struct HintCase {
  const char* what;
  int level;
  int step;
  int scoredEver;
  bool shown;
};

TEST_F(MainHud, AFreshRecordsFirstStepShowsTheShootHintUntilTheFirstShot) {
  const HintCase cases[] = {
      {"a fresh record", 1, 1, 0, true},
      {"level 1 after a hit", 1, 2, 5, false},
      {"back on step 1 after scoring", 1, 1, 5, false},
      {"a later level", 3, 1, 40, false},
  };
  for (const HintCase& c : cases) {
    // Closed first, so that the record is changed while no HUD is showing and Open presents it
    // from the start.
    UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
    Player().GotoNextLevelAndStep(c.level, c.step, {.notify = false, .save = false});
    // Sets the total and does not add to it: the call with 0 after this loop makes the record
    // fresh again although the last row set 40.
    Player().AccumulateScore(c.scoredEver);
    Open();
    EXPECT_EQ(Shown("hint_shoot"), c.shown) << c.what;
  }
  UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
  Player().GotoNextLevelAndStep(1, 1, {.notify = false, .save = false});
  Player().AccumulateScore(0);
  Open();
  // Starts the fire interval anew, so the next tap comes too early and must leave the hint in
  // place.
  Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
  Tap("buttonShoot");
  EXPECT_TRUE(Shown("hint_shoot")) << "a tap before the fire interval fires nothing";
  Frames(60);
  Tap("buttonShoot");
  ASSERT_EQ(shots.tags, std::vector<int>{0});
  EXPECT_FALSE(Shown("hint_shoot"));
  Frames(1);
  EXPECT_FALSE(Shown("hint_shoot")) << "it does not come back";
}

TEST_F(MainHud, TheSuperShotCaptionSaysHowFarItHasChargedAndWhenItIsReady) {
  // Loaded before the HUD opens, so that the captions come out in English.
  game::I18nManager::OnInit("Config/lan_en");
  Open();
  auto caption = [this] { return Widget("text_super")->getComponent<engine::ui::Text>()->text(); };
  EXPECT_EQ(caption(), "Charging 0%");
  // Three hits make 30 frames of 0.0167, a fill of 0.501, which is shown as 50%.
  Hits(3, 10);
  EXPECT_EQ(caption(), "Charging 50%");
  Hits(3, 10);
  EXPECT_EQ(caption(), "Ready!");
  Frames(60);
  Tap("super_shoot");
  // One frame gives the caption time to follow the emptied charge.
  Frames(1);
  EXPECT_EQ(caption(), "Charging 0%");
  game::I18nManager::Reset();
}

TEST_F(MainHud, TheTasksButtonShowsADotWhileAGoalCanBeClaimed) {
  Open();
  Frames(1);
  EXPECT_FALSE(Shown("btn_task/img_dot")) << "a fresh record has reached no goal";
  Player().GotoNextLevelAndStep(5, 1, {.save = false});
  Frames(1);
  EXPECT_TRUE(Shown("btn_task/img_dot")) << "level 5 reaches the first goal";
  // The notice goes out before the claim is stored, as in the game. A dot worked out inside the
  // notice would still see the goal as open, so it has to be brought up to date on a later frame.
  Notify(NoticeConfig::NOTICE_ACHIEVEMENT_REWARD, 0);
  Player().saveClaimedID(0);
  Frames(1);
  EXPECT_FALSE(Shown("btn_task/img_dot")) << "its claim is stored after the notice";
}

struct CounterCase {
  int gold;
  int score;
  int level;
  std::string next;
};

TEST_F(MainHud, TheCountersAndLevelNumbersFollowThePlayerRecord) {
  const int total = game::GameDataManager::GetInstance().TotalLevel();
  // In the last row the player stands on the highest level of the content, which is beyond the
  // last one played. The next number then shows that last level and not total + 1.
  const CounterCase cases[] = {
      {0, 0, 1, "2"},
      {1250, 3480, 12, "13"},
      {7, 99, total, std::to_string(PlayerInfoManager::LastLevel())},
  };
  Open();
  auto text = [this](const std::string& path) {
    return Widget(path)->getComponent<engine::ui::Text>()->text();
  };
  for (const CounterCase& c : cases) {
    Player().Gold(c.gold);
    Player().Score(c.score);
    Player().GotoNextLevelAndStep(c.level, 1, {.save = false});
    EXPECT_EQ(text("text_gold"), std::to_string(c.gold));
    EXPECT_EQ(text("text_score"), std::to_string(c.score));
    EXPECT_EQ(text("img_step_decorate_l/text_level"), std::to_string(c.level));
    EXPECT_EQ(text("img_step_decorate_r/text_level"), c.next);
  }
}

TEST_F(MainHud, TheSoundSwitchTurnsSoundOffAfterItsClickAndOnWithoutOne) {
  Open();
  Tap("btn_setting");
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/changebox"});

  audio.played.clear();
  Tap("settingOption/sound_on");
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/changebox"})
      << "the click sounds before the sound goes off";
  EXPECT_FALSE(Player().Sound());
  EXPECT_FALSE(Shown("settingOption/sound_on"));
  EXPECT_TRUE(Shown("settingOption/sound_off"));
  // Sent while the sound is off. It must leave nothing in the list, which the comparison after the
  // next tap confirms: it still holds the one click from switching off.
  Notify(NoticeConfig::NOTICE_PLAY_GOLD_SOUND);

  Tap("settingOption/sound_off");
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/changebox"})
      << "nothing sounds while off, the turning-on click included";
  EXPECT_TRUE(Player().Sound());
  EXPECT_TRUE(Shown("settingOption/sound_on"));
  EXPECT_FALSE(Shown("settingOption/sound_off"));
}

TEST_F(MainHud, TheVibrationSwitchTurnsVibrationOffAndOn) {
  Open();
  Tap("btn_setting");
  // The icon shows the present state, so tapping vibration_on switches vibration off.
  Tap("settingOption/vibration_on");
  EXPECT_FALSE(Player().Vibration());
  EXPECT_FALSE(Shown("settingOption/vibration_on"));
  EXPECT_TRUE(Shown("settingOption/vibration_off"));
  Tap("settingOption/vibration_off");
  EXPECT_TRUE(Player().Vibration());
  EXPECT_TRUE(Shown("settingOption/vibration_on"));
  EXPECT_FALSE(Shown("settingOption/vibration_off"));
  Tap("btn_setting");
  EXPECT_FALSE(Shown("settingOption")) << "the settings button closes the panel again";
}

TEST_F(MainHud, EachSoundNoticePlaysItsClipOnTheOnePlayer) {
  const std::pair<int, const char*> cases[] = {
      {NoticeConfig::NOTICE_PLAY_GOLD_SOUND, "Audio/hits2"},
      {NoticeConfig::NOTICE_PLAY_NOHIT_SOUND, "Audio/nohit"},
      {NoticeConfig::NOTICE_PLAY_HIT_SOUND, "Audio/hit"},
      {NoticeConfig::NOTICE_PLAY_FINISH, "Audio/finish"},
      {NoticeConfig::NOTICE_PLAY_CHANGE_TG, "Audio/coin"},
      {NoticeConfig::NOTICE_PLAY_BUTTON, "Audio/changebox"},
  };
  Open();
  for (const auto& [notice, clip] : cases) {
    // Emptied for each notice, so the comparison also catches a notice that plays a second clip.
    audio.played.clear();
    Notify(notice);
    EXPECT_EQ(audio.played, std::vector<std::string>{clip}) << NoticeConfig::NameOf(notice);
  }
}

TEST_F(MainHud, TheRightButtonsOpenTheAchievementsAndTheShopOnTheUILayer) {
  Open();
  // Drops the record of the HUD's own opening.
  opened.clear();
  Tap("btn_task");
  // The achievements screen covers the HUD until it is closed.
  UIManager::OnCloseUI(UIConfig::UI_ACHIEVEMENT);
  Frames(1);
  Tap("btn_prop");
  EXPECT_EQ(opened, (std::vector<std::pair<int, UILayer>>{{UIConfig::UI_ACHIEVEMENT, UILayer::UI},
                                                          {UIConfig::UI_SHOP, UILayer::UI}}));
}

// A screen size and the point in screen pixels from which the coin starts. The second row is half
// the first in both, so a mix-up of pixels and canvas units would show.
struct CoinCase {
  glm::vec2 screen;
  glm::vec2 from;
};

TEST_F(MainHud, AFlyingCoinStartsAtTheTargetsScreenPointAndLandsOnTheGoldIconThenGoes) {
  const CoinCase cases[] = {{{1080, 1920}, {540, 1200}}, {{540, 960}, {270, 600}}};
  // Drawing comes after the frame's updates and before its removals: where the coin is seen.
  engine::Handle<Object> watched;
  glm::vec2 seen(0.0f);
  scene.addSystem(engine::Phase::Render, [&watched, &seen](float) {
    // The handle turns empty once the coin is removed, so the last centre seen stays available
    // after the landing.
    if (Object* coin = watched.get())
      seen = coin->getComponent<RectTransform>()->canvasRect().center();
  });
  for (const CoinCase& c : cases) {
    canvas.getComponent<engine::ui::Canvas>()->setScreenSize(c.screen.x, c.screen.y);
    Open();
    Object& offset = *Widget("");
    // A new coin is appended to the children of Offset, so the old count is also its index.
    const std::size_t before = offset.childCount();
    game::MoveGoldData fly;
    fly.src = glm::vec3(c.from, 0.0f);
    Notify(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, 0, fly);
    ASSERT_EQ(offset.childCount(), before + 1);
    Object& coin = *offset.child(before);
    const auto& rect = *coin.getComponent<RectTransform>();
    EXPECT_TRUE(coin.activeSelf());
    EXPECT_LT(glm::distance(rect.screenRect().center(), c.from), 0.01f) << c.screen.x;
    // The centre of a 1080 by 1920 screen is (540, 960), so a coin at (540, 1200) sits 240 above
    // it.
    if (c.screen.x == 1080) {
      EXPECT_LT(glm::distance(glm::vec2(rect.anchoredPosition()), glm::vec2(0, 240)), 0.01f);
    }

    watched = &coin;
    // Stops as soon as the coin is gone; sixty frames are the limit, so a coin that never lands
    // fails the test and does not hang it.
    for (int frame = 0; frame < 60 && watched; ++frame) Frames(1);
    EXPECT_FALSE(watched) << "the coin goes once it has landed";
    const glm::vec2 gold = Widget("img_gold")->getComponent<RectTransform>()->canvasRect().center();
    // Compares the last position drawn before the removal, which must already be the icon's
    // centre.
    EXPECT_LT(glm::distance(seen, gold), 0.01f) << c.screen.x;
    UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
    Frames(1);
  }
}

TEST_F(MainHud, SeveralCoinsFlyAtOnceAndANoticeWithoutACoinPointMovesNothing) {
  Open();
  Object& offset = *Widget("");
  const std::size_t before = offset.childCount();
  // Neither an empty payload nor one of another type may create a coin or throw from the cast.
  Notify(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD);
  Notify(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, 0, std::string("not a coin point"));
  EXPECT_EQ(offset.childCount(), before);
  Notify(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, 0, game::MoveGoldData{{100, 100, 0}});
  Notify(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, 0, game::MoveGoldData{{900, 300, 0}});
  EXPECT_EQ(offset.childCount(), before + 2);
  // Thirty frames are enough for both coins to land and be removed.
  Frames(30);
  EXPECT_EQ(offset.childCount(), before);
}

TEST_F(MainHud, TheRemoteSwitchAndTheFirstAdvertPreloadStartOnceEachLaterPreloadsFollowNotices) {
  Open();
  // Nothing may be requested yet after a hundred frames. By about five hundred the request has
  // been made, and exactly once, so it does not repeat from frame to frame.
  Frames(100);
  EXPECT_EQ(Logged("--- Get:"), 0);
  Frames(400);
  EXPECT_EQ(Logged("--- Get:"), 1);
  EXPECT_EQ(Logged("LoadInterstitial"), 1);
  EXPECT_EQ(Logged("LoadRewardedVideoAd"), 1);
  // Each notice reloads its own kind of advert: closing an interstitial loads an interstitial, and
  // the video notice loads a rewarded video.
  Notify(NoticeConfig::NOTICE_SHOW_INTERSTITAL_CLOSE);
  Notify(NoticeConfig::NOTICE_VIDEO_TO_RELOAD);
  EXPECT_EQ(Logged("LoadInterstitial"), 2);
  EXPECT_EQ(Logged("LoadRewardedVideoAd"), 2);
}

TEST_F(MainHud, HandlersLiveWhileShownAndShowingAgainDoesNotDoubleThem) {
  Open();
  // Opened again without closing in between. Doubled handlers would flip the panel twice, leave it
  // closed and play two clicks.
  UIManager::OnOpenUI(UIConfig::UI_MAINPANEL, 0, {}, UILayer::Map, 0);
  audio.played.clear();
  Tap("btn_setting");
  EXPECT_TRUE(Shown("settingOption")) << "one tap flips the panel once";
  EXPECT_EQ(audio.played.size(), 1u);
  game::NoticeDispatcher& bus = game::NoticeDispatcher::GetInstance();
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 1u);
  UIManager::OnCloseUI(UIConfig::UI_MAINPANEL);
  // Closing must remove the listeners, otherwise a hidden HUD would go on playing sounds and
  // reading the player record.
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 0u);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO), 0u);
}

struct MissCase {
  const char* what;
  std::string path;
  std::string why;
};

TEST_F(MainHud, ATapThatMissesItsTargetSaysWhy) {
  Open();
  // A full-screen image in a layer above the HUD. It starts inactive, because it would otherwise
  // cover the widgets of the other rows.
  Object& blocker = scene.createObject("Blocker", canvas.findChild("UIRoot"));
  blocker.addComponent<RectTransform>().stretchToParent();
  blocker.addComponent<Image>();
  blocker.setActive(false);
  const MissCase cases[] = {
      {"a missing child", std::string(kHud) + "nothing",
       "'Canvas/MapRoot/MainUI/Offset' has no child 'nothing'"},
      {"no such top-level object", "Nowhere/MainUI", "there is no top-level object 'Nowhere'"},
      {"a hidden panel", std::string(kHud) + "settingOption/sound_on",
       "'Canvas/MapRoot/MainUI/Offset/settingOption' is inactive"},
      {"a screen on top", std::string(kHud) + "buttonShoot",
       "'Canvas/UIRoot/Blocker' is on top of it there"},
      {"a button that is switched off", std::string(kHud) + "btn_prop",
       "'Canvas/MapRoot/MainUI/Offset/btn_prop' is not interactable"},
  };
  // Switched off for the whole loop; just the last row taps this button.
  Widget("btn_prop")->getComponent<engine::ui::Button>()->setInteractable(false);
  for (const MissCase& c : cases) {
    // The expected text decides whether the blocker is up, so it covers the screen in the one row
    // that names it.
    blocker.setActive(c.why.find("Blocker") != std::string::npos);
    const std::string got = game::TapByPath(scene, c.path);
    EXPECT_NE(got.find(c.why), std::string::npos) << c.what << ": " << got;
  }
  EXPECT_EQ(shots.tags, std::vector<int>{}) << "the covered shoot button did not fire";
}

TEST_F(MainHud, TheScriptVerbsTapTheHudAndWriteMissesToTheTrace) {
  const fs::path tracePath = fs::path(::testing::TempDir()) / "main_hud_trace.jsonl";
  game::HeadlessTrace trace;
  ASSERT_TRUE(trace.Open(tracePath.string()));
  game::ScriptPlayer script(scene);
  int withoutHud = 0;
  // Takes the shoot verb while there is no HUD to tap, and counts how often that happens.
  game::RegisterUiScriptVerbs(script, scene, [&withoutHud](const std::vector<std::string>&) {
    ++withoutHud;
    return std::string();
  });
  std::string error;
  // Five lines with five outcomes. The shot at 0 s comes before the HUD exists and the one at 0.2
  // s fires. The tap at 0.3 s misses because the panel is closed. The shot at 0.5 s is 0.3 s after
  // the last and too soon, and the super shot at 1.2 s has no charge.
  ASSERT_TRUE(
      script.Load("0 shoot 0\n"
                  "0.2 shoot 0\n"
                  "0.3 tap Canvas/MapRoot/MainUI/Offset/settingOption/sound_on\n"
                  "0.5 shoot 0\n"
                  "1.2 shoot 1\n",
                  error))
      << error;
  // Runs the line due at 0 s before the HUD is opened.
  script.Update();
  EXPECT_EQ(withoutHud, 1) << "before the HUD opens, shoot goes to the verb it replaced";
  Open();
  // Ninety frames are 1.5 s, which passes the last line at 1.2 s. The script is updated after each
  // tick, so its lines act on the current frame.
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    script.Update();
  }
  trace.Close();
  EXPECT_EQ(shots.tags, std::vector<int>{0}) << "one plain shot; the super shot was not ready";

  std::ifstream in(tracePath);
  std::vector<std::string> misses;
  std::vector<std::string> refusals;
  for (std::string line; std::getline(in, line);) {
    const auto entry = nlohmann::json::parse(line);
    if (entry.contains("error")) misses.push_back(entry["error"]);
    if (entry.contains("shotRefused")) refusals.push_back(entry["shotRefused"]["by"]);
  }
  ASSERT_EQ(misses.size(), 1u);
  EXPECT_NE(misses[0].find("settingOption' is inactive"), std::string::npos) << misses[0];
  // The order matters: the early plain shot is refused first, then the uncharged super shot. The
  // missed tap is written as an error and not as a refusal.
  EXPECT_EQ(refusals, (std::vector<std::string>{"fire rate", "not ready"}));
}

}  // namespace
