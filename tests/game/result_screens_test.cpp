/*
 * Opens the end-of-level screens in a small but real UI scene, lets game time pass in fixed
 * frames, taps objects by path and checks what follows. The fixture gathers the evidence in shared
 * vectors: log lines by severity, sounds played, and the notices that lead on from a screen. A
 * test sets the player record, calls Open, which empties those vectors, then runs Frames, Seconds
 * or Tap and compares the vectors with the expected sequence. The player record, the notice bus
 * and the UI manager are shared by the whole process, so each test sets them up anew and resets
 * them at the end.
 */
#include <gtest/gtest.h>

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
#include "game/debug/ScriptVerbs.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/PromptManager.h"
#include "game/ui/CardEntrance.h"
#include "game/ui/UIManager.h"
#include "tests/support/screen_test_parts.h"

namespace {

namespace fs = std::filesystem;
using engine::Object;
using engine::ui::Text;
using game::NoticeConfig;
using game::PlayerInfoManager;
using game::UIConfig;
using game::UILayer;
using game::UIManager;

using test_support::RecordingAudio;
using test_support::ScreenClock;

// The scene is ticked with this fixed step, so a time in seconds becomes a whole number of frames
// and results do not depend on the speed of the machine.
constexpr float kFrame = 1.0f / 60.0f;
// Matched as a fragment of a log line: an interstitial is counted through what is logged, not
// through a fake SDK.
constexpr const char* kInterstitial = "SDKManager.ShowInterstitial";

// One notice as the screens posted it, with whether the screen that posted it was still open.
struct Posted {
  std::string notice;
  int tag;
  // Read at the moment of the notice, which lets a test pin the order of posting and closing: true
  // means the notice went out before the screen closed.
  bool screenOpen;
  // Whole vectors of notices are compared with ==, so a missing, extra or reordered notice fails,
  // as does a wrong tag.
  bool operator==(const Posted&) const = default;
};

// Lets gtest print a failed comparison readably, for example NOTICE_RESUME_OBSTACLE(0, closed).
std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << p.notice << "(" << p.tag << (p.screenOpen ? ", open)" : ", closed)");
}

// Answers NOTICE_GOTO_NEXT_LEVEL as the stage flow does: the record is at the next level, step 1,
// before the notice returns.
struct StageStandIn {
  // Runs inside the notice, so a test can read the new level straight after the tap. On paths that
  // do not post this notice the level stays as it was, which the bonus cases rely on.
  void GotoNextLevel(int, const std::any&) {
    PlayerInfoManager& player = PlayerInfoManager::GetInstance();
    player.GotoNextLevelAndStep(player.Level() + 1, 1, {.notify = false, .save = false});
  }
};

// Builds a canvas with its layers, the HUD and the recorders for each test. The global hooks point
// into this object, so TearDown has to detach them before the members are destroyed.
class ResultScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::ui::registerUiComponents(); }

  void SetUp() override {
    engine::setAudioDevice(&audio);
    // Errors go to one list and all other severities to the other, so Logged never counts an error
    // line. Each line is copied into a string, since a string_view does not own its text.
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      (severity == engine::log::Severity::Error ? errors : lines).emplace_back(line);
    });
    // The loaders go in before the first load below, which needs the text asset loader for the
    // level table.
    Register(resources);
    game::GameContext::scene = &scene;
    game::GameContext::resources = &resources;
    game::I18nManager::OnInit("Config/lan_en");

    canvas.addComponent<engine::ui::Canvas>();
    canvas.addComponent<engine::ui::RectTransform>();
    // Paths used by the tests depend on these names: Tap and Find look below UIRoot, while the
    // HUD's shoot button is reached below MapRoot.
    for (const char* layer : {"MapRoot", "MapEffectRoot", "UIRoot", "UIEffectRoot", "TipRoot"})
      scene.createObject(layer, &canvas)
          .addComponent<engine::ui::RectTransform>()
          .stretchToParent();
    scene.createObject("EventSystem").addComponent<engine::ui::EventSystem>();
    scene.createObject("Clock").addComponent<ScreenClock>();
    UIManager::OnInit(std::make_unique<game::UIFactory>(), &canvas);

    const auto levels = resources.load<engine::TextAsset>("Config/level");
    // A fatal assertion in SetUp also keeps the test body from running, so no test goes on without
    // its level table.
    ASSERT_TRUE(levels);
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(
        game::GameDataManager::Document::Level, "Config/level", levels->text));
    Player().Sound(true);
    // The HUD goes into the Map layer, so that screens opened later in the UI layer can be checked
    // for covering its shoot button.
    UIManager::OnOpenUI(UIConfig::UI_MAINPANEL, 0, {}, UILayer::Map, 0);
    Frames(1);

    game::NoticeDispatcher& bus = game::NoticeDispatcher::GetInstance();
    bus.Register(NoticeConfig::NOTICE_GOTO_NEXT_LEVEL,
                 game::NoticeDataListener(&stage, &StageStandIn::GotoNextLevel));
    // Records a notice only once Open has named a screen to watch, and only if it is listed in
    // kLeadOn. Other traffic on the bus, such as HUD updates, therefore cannot disturb the
    // expected sequences.
    bus.SetObserver([this](int id, int tag) {
      if (watching == 0) return;
      const std::string name(NoticeConfig::NameOf(id));
      if (std::find(kLeadOn.begin(), kLeadOn.end(), name) != kLeadOn.end())
        posted.push_back({name, tag, UIManager::GetUI(watching) != nullptr});
    });
  }

  // The shared state is reset first, while the log sink, the audio recorder and the scene still
  // exist. The sink holds a pointer to this fixture and the audio device is one of its members, so
  // both are detached before they go away.
  void TearDown() override {
    game::ResetSharedState();
    engine::log::setSink({});
    engine::setAudioDevice(nullptr);
  }

  // Every Resources object needs its own loaders; the test with a cut-down prefab calls this again
  // for a second one.
  static void Register(engine::Resources& r) {
    engine::registerTemplates(r);
    engine::ui::registerSprites(r);
    engine::registerAudio(r);
  }
  static PlayerInfoManager& Player() { return PlayerInfoManager::GetInstance(); }

  // Opens screen `id` as the stage flow does, with the record at `level`, `step`, and watches
  // what it posts from then on.
  void Open(int id, int level = 3, int step = 2) {
    // The best score is worked out after the level is set because it depends on the level. A test
    // that wants a certain score must set it before calling Open.
    Player().GotoNextLevelAndStep(level, step, {.notify = false, .save = false});
    Player().calculateBestScore();
    // From here on the recorders hold only what this opening and later actions cause, so one test
    // can loop over many cases without carrying counts over.
    errors.clear();
    lines.clear();
    audio.played.clear();
    posted.clear();
    // Set before the screen opens, so that a notice posted during the opening itself is recorded
    // too.
    watching = id;
    UIManager::OnOpenUI(id, 0, {}, UILayer::UI, 0);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) scene.tick(kFrame);
  }
  // Rounds to the nearest frame rather than cutting off: 2.9 seconds is 174 frames, and a quotient
  // falling just under 174 would otherwise lose one. Zero seconds runs no frame at all.
  void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
  // TapByPath answers with an empty string when the tap lands and with a reason when it does not,
  // so a failure here shows what was in the way.
  void Tap(const std::string& path) {
    EXPECT_EQ(game::TapByPath(scene, "Canvas/UIRoot/" + path), "") << path;
  }
  Object* Find(const std::string& path) { return canvas.findPath("UIRoot/" + path); }
  // A missing object or Text is reported as a failure but yields an empty string, so the remaining
  // checks of the test still run.
  std::string TextOf(const std::string& path) {
    Object* object = Find(path);
    const Text* text = object ? object->getComponent<Text>() : nullptr;
    EXPECT_NE(text, nullptr) << path;
    return text ? text->text() : "";
  }
  // Reads the five covers in order, named from bonus1 to bonus5. A missing one fails the check and
  // counts as not shown, so the result still has five entries.
  std::vector<bool> Covers(const std::string& page) {
    std::vector<bool> shown;
    for (int i = 1; i <= 5; ++i) {
      Object* cover = Find(page + "/bonus/bonus" + std::to_string(i) + "/cover");
      EXPECT_NE(cover, nullptr) << page << " cover " << i;
      shown.push_back(cover && cover->activeSelf());
    }
    return shown;
  }
  // Counts matching lines, not matches within a line, among the lines logged since the last clear.
  int Logged(std::string_view part) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

  // The notices by which the result screens lead on.
  const std::vector<std::string> kLeadOn = {
      "NOTICE_CLEAR_ALL_OBSTACLES", "NOTICE_RESET_CURRENT_LEVEL",      "NOTICE_RESUME_OBSTACLE",
      "NOTICE_GOTO_NEXT_LEVEL",     "NOTICE_GOTO_GOLD_LEVEL_AND_STEP", "NOTICE_SHOW_TOP_PROGRESS",
      "NOTICE_SHOW_RIGHTBUTTONS"};

  RecordingAudio audio;
  engine::Resources resources{VELTRAP_ASSETS};
  engine::Scene scene;
  // Created by the scene, so it must be declared after it: members are initialised in the order of
  // declaration.
  Object& canvas = scene.createObject("Canvas");
  StageStandIn stage;
  // Zero means no screen is watched yet, and the observer then ignores everything, including what
  // opening the HUD posts.
  int watching = 0;
  std::vector<Posted> posted;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

struct PageCase {
  int id;
  const char* page;
  // Pairs of a path below the page and the text expected there. Many captions have a second Text
  // as a child, and both must be set alike.
  std::vector<std::pair<const char*, const char*>> texts;
};

TEST_F(ResultScreens, EachOpensOverTheHudWithEveryChildFoundAndItsTextsSet) {
  Player().Score(1234);
  // Only the bonus screen shows this number; the other cards show the score.
  Player().goldOneStage(37);
  // At level 7 the best score is the score plus ten basic scores of (7 × 5) / 8 + 5 = 9.
  const PageCase cases[] = {
      {UIConfig::UI_FAIL,
       "FailPage",
       {{"text_try", "Level Failed"},
        {"text_try/text", "Level Failed"},
        {"text_score", "1234"},
        {"text_score/text", "1234"},
        {"text_score_best", "Best:1324"},
        {"text_score_best/text", "Best:1324"},
        {"tick_img/Text", "Revive"},
        {"text_skip", "Skip"},
        {"text_next", "4 levels to the bonus level"},
        {"text_next/text", "4 levels to the bonus level"}}},
      {UIConfig::UI_FIRST_FAIL,
       "FirstFailPage",
       {{"text_try/text", "Level Failed"},
        {"text_score/text", "1234"},
        {"text_score_best", "Best:1324"},
        {"text_score_best/text", "Best:1324"},
        {"text_next/text", "4 levels to the bonus level"}}},
      {UIConfig::UI_SUCCESS,
       "SuccessPage",
       {{"text_try", "Level 7\nComplete!"},
        {"text_try/text", "Level 7\nComplete!"},
        {"text_score/text", "1234"},
        {"text_score_best", "Best:1324"},
        {"text_score_best/text", "Best:1324"},
        {"text_next/text", "3 levels to the bonus level"}}},
      {UIConfig::UI_GOLD_SUCCESS,
       "BonusCompletePage",
       {{"text_try", "Bonus Complete!"},
        {"text_try/text", "Bonus Complete!"},
        {"text_score", "37"}}},
      {UIConfig::UI_ALL_DONE, "SuccessAllPage", {}},
  };
  for (const PageCase& c : cases) {
    Open(c.id, 7, 2);
    // Checked right after opening: a child that a screen looks up and does not find is logged as
    // an error, so an empty list means the prefab and the code agree.
    EXPECT_EQ(errors, std::vector<std::string>{}) << c.page << ": nothing it looks up is missing";
    Object* root = Find(c.page);
    ASSERT_NE(root, nullptr) << c.page;
    EXPECT_EQ(root->parent()->name(), "UIRoot");
    for (const auto& [path, text] : c.texts)
      EXPECT_EQ(TextOf(std::string(c.page) + "/" + path), text) << c.page << "/" << path;
    // The tap is aimed at the HUD from outside and must be refused. The returned reason is checked
    // instead of the mere failure, so a wrong path cannot pass for a covered button.
    const std::string covered = game::TapByPath(scene, "Canvas/MapRoot/MainUI/Offset/buttonShoot");
    EXPECT_NE(covered.find("is on top of it there"), std::string::npos)
        << c.page << " keeps taps off the HUD: " << covered;
    UIManager::OnCloseUI(c.id);
    // The object is looked for only after one more frame, whereas GetUI is expected to report a
    // closed screen at once.
    Frames(1);
    EXPECT_EQ(Find(c.page), nullptr) << c.page << " is gone once closed";
  }
}

struct CoverCase {
  int level;
  // Expected state of covers one to five, written as 1 for shown and 0 for hidden.
  std::vector<bool> fail;
  std::vector<bool> success;
};

TEST_F(ResultScreens, WhileACardIsUpTipsAreKeptOffItOverAPanelTheyStandBelowIt) {
  using game::PromptManager;
  using game::TipPlace;
  struct Case {
    int id;
    TipPlace whileOpen;
  };
  const Case cases[] = {
      {UIConfig::UI_FAIL, TipPlace::Hidden},
      {UIConfig::UI_FIRST_FAIL, TipPlace::Hidden},
      {UIConfig::UI_SUCCESS, TipPlace::Hidden},
      {UIConfig::UI_GOLD_SUCCESS, TipPlace::Hidden},
      {UIConfig::UI_ALL_DONE, TipPlace::Hidden},
      {UIConfig::UI_SHOP, TipPlace::BelowPanel},
      {UIConfig::UI_ACHIEVEMENT, TipPlace::BelowPanel},
  };
  for (const Case& c : cases) {
    Open(c.id);
    // Read with no frame in between, so the place must change as part of opening and closing, not
    // on a later tick.
    EXPECT_EQ(PromptManager::Place(), c.whileOpen) << "screen " << c.id;
    UIManager::OnCloseUI(c.id);
    EXPECT_EQ(PromptManager::Place(), TipPlace::Stage) << "screen " << c.id << " closed";
  }
  // Both stay open together here. Closing the card must bring back the place the shop asks for,
  // not the default Stage.
  Open(UIConfig::UI_SHOP);
  Open(UIConfig::UI_SUCCESS);
  EXPECT_EQ(PromptManager::Place(), TipPlace::Hidden) << "a card above a panel wins";
  UIManager::OnCloseUI(UIConfig::UI_SUCCESS);
  EXPECT_EQ(PromptManager::Place(), TipPlace::BelowPanel);
}

TEST_F(ResultScreens, CoversShowTheClearedLevelsOfTheRunOfFiveByEachScreensRule) {
  // A success screen counts the level just cleared and a fail screen does not. At level 8, the
  // third of its run of five, success shows (8 - 1) % 5 + 1 = 3 covers and failure shows 2. At
  // level 6 a new run starts, with 1 and 0.
  const CoverCase cases[] = {
      {1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},  {5, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1}},
      {6, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},  {7, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
      {8, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}},  {9, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}},
      {10, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1}},
  };
  const std::pair<int, const char*> pages[] = {{UIConfig::UI_FAIL, "FailPage"},
                                               {UIConfig::UI_FIRST_FAIL, "FirstFailPage"},
                                               {UIConfig::UI_SUCCESS, "SuccessPage"}};
  for (const CoverCase& c : cases) {
    for (const auto& [id, page] : pages) {
      Open(id, c.level, 2);
      EXPECT_EQ(Covers(page), id == UIConfig::UI_SUCCESS ? c.success : c.fail)
          << page << " at level " << c.level;
      UIManager::OnCloseUI(id);
      Frames(1);
    }
  }
}

struct RoadCase {
  int level;
  const char* fail;
  const char* success;
};

TEST_F(ResultScreens, TheCardsCountTheLevelsToTheNextBonusLevelOrToTheFinish) {
  // The shipped game has 50 levels played; a bonus level follows every fifth up to level 45.
  const RoadCase cases[] = {
      {1, "5 levels to the bonus level", "4 levels to the bonus level"},
      {4, "2 levels to the bonus level", "1 level to the bonus level"},
      {5, "1 level to the bonus level", "Bonus level next!"},
      {6, "5 levels to the bonus level", "4 levels to the bonus level"},
      {45, "1 level to the bonus level", "Bonus level next!"},
      {46, "5 levels to the finish", "4 levels to the finish"},
      {49, "2 levels to the finish", "1 level to the finish"},
      {50, "1 level to the finish", nullptr},
  };
  for (const RoadCase& c : cases) {
    Open(UIConfig::UI_FAIL, c.level, 2);
    EXPECT_EQ(TextOf("FailPage/text_next/text"), c.fail) << "failing level " << c.level;
    UIManager::OnCloseUI(UIConfig::UI_FAIL);
    // A null text means the success screen is not opened for that level.
    if (c.success) {
      Open(UIConfig::UI_SUCCESS, c.level, 2);
      EXPECT_EQ(TextOf("SuccessPage/text_next/text"), c.success) << "clearing level " << c.level;
      UIManager::OnCloseUI(UIConfig::UI_SUCCESS);
    }
    Frames(1);
  }
}

TEST_F(ResultScreens, ATapWhereTheShootButtonStandsNeverSkipsTheLevel) {
  const std::string shootButton = "Canvas/MapRoot/MainUI/Offset/buttonShoot";
  // All these moments lie inside the three-second countdown, so a skip seen here could only come
  // from the tap. The first one taps before any frame has run.
  for (const float at : {0.0f, 0.4f, 0.5f, 1.0f, 2.0f}) {
    Open(UIConfig::UI_FAIL, 4, 3);
    Seconds(at);
    const std::string taken = game::TapByPath(scene, shootButton);
    EXPECT_NE(taken.find("is on top of it there"), std::string::npos) << at << " s: " << taken;
    EXPECT_NE(UIManager::GetUI(UIConfig::UI_FAIL), nullptr) << at << " s in";
    EXPECT_TRUE(posted.empty()) << at << " s in";
    UIManager::OnCloseUI(UIConfig::UI_FAIL);
    Frames(1);
  }
}

TEST_F(ResultScreens, AFailCardLeavesTheStageInViewForAMomentThenComesInToItsPlace) {
  using game::CardEntrance;
  for (const auto& [id, page] :
       {std::pair{UIConfig::UI_FAIL, std::string("FailPage")},
        std::pair{UIConfig::UI_FIRST_FAIL, std::string("FirstFailPage")}}) {
    // The prefab itself is the reference for where everything must end up, so a change of layout
    // needs no change here.
    const auto tpl = resources.load<engine::Template>("Prefabs/UI/" + page);
    ASSERT_TRUE(tpl);
    const auto colour = [](const Object* o) {
      return o->getComponent<engine::ui::Graphic>()->color();
    };
    const auto place = [](const Object* o) {
      return o->getComponent<engine::ui::RectTransform>()->anchoredPosition();
    };
    const Object& plan = tpl->root();
    Open(id, 4, id == UIConfig::UI_FAIL ? 3 : 1);
    // No frame has run yet, so the parts must be made transparent during opening; otherwise the
    // finished card would flash up first.
    EXPECT_EQ(colour(Find(page + "/backdrop")).a, 0.0f) << page << ": the stage in full view";
    EXPECT_EQ(colour(Find(page + "/card")).a, 0.0f) << page;
    Seconds(CardEntrance::HOLD_SECONDS * 0.9f);
    EXPECT_EQ(colour(Find(page + "/backdrop")).a, 0.0f) << page << ": still in view";
    // Nine tenths of the hold have passed already, so this wait covers the last tenth and the
    // entrance only while a tenth of the hold is less than 0.05 seconds. A hold of half a second
    // or more would need a longer wait.
    Seconds(CardEntrance::ENTER_SECONDS + 0.05f);
    // Colour, position and scale must equal the prefab's values exactly, so the entrance has to
    // finish on them and not merely close to them.
    for (const char* part : {"backdrop", "card", "text_try", "tick_img"}) {
      const Object* shown = Find(page + "/" + part);
      const Object* planned = plan.findChild(part);
      EXPECT_EQ(colour(shown), colour(planned)) << page << "/" << part;
      EXPECT_EQ(place(shown), place(planned)) << page << "/" << part;
      EXPECT_EQ(shown->localScale(), planned->localScale()) << page << "/" << part;
    }
    UIManager::OnCloseUI(id);
    Frames(1);
  }
}

struct SkipCase {
  int level;
  int step;
  int interstitials;
};

TEST_F(ResultScreens, TheFailScreensSkipRestartsTheLevelWithAnInterstitialFromLevelTwoStepThree) {
  // The cases sit on both sides of the threshold: level 1 has none even at step 5, level 2 has
  // none at step 2 and one from step 3.
  const SkipCase cases[] = {{1, 2, 0}, {1, 5, 0}, {2, 2, 0}, {2, 3, 1}, {7, 4, 1}};
  // Obstacles are cleared while the card is still open; the level is reset only after it has
  // closed.
  const std::vector<Posted> restart = {{"NOTICE_CLEAR_ALL_OBSTACLES", 0, true},
                                       {"NOTICE_RESET_CURRENT_LEVEL", 0, false}};
  for (const SkipCase& c : cases) {
    // A tap and the countdown running out must have the same effect, so both go through the same
    // checks below.
    for (const bool byCountdown : {false, true}) {
      Open(UIConfig::UI_FAIL, c.level, c.step);
      if (byCountdown) {
        // Stops at 174 frames, just short of three seconds. The further 9 frames bring it to 183,
        // or 3.05 seconds, past the end.
        Seconds(2.9f);
        EXPECT_NE(UIManager::GetUI(UIConfig::UI_FAIL), nullptr) << "not yet";
        EXPECT_TRUE(posted.empty());
        Seconds(0.15f);
      } else {
        Tap("FailPage/text_skip");
      }
      EXPECT_EQ(UIManager::GetUI(UIConfig::UI_FAIL), nullptr);
      EXPECT_EQ(posted, restart) << "level " << c.level << " step " << c.step;
      EXPECT_EQ(Logged(kInterstitial), c.interstitials)
          << "level " << c.level << " step " << c.step << (byCountdown ? " by countdown" : "");
      // The skip must be logged exactly once with the level and step that were failed, not the
      // values after the restart.
      EXPECT_EQ(Logged("--- level=" + std::to_string(c.level) + " step=" + std::to_string(c.step)),
                1);
      Frames(1);
    }
  }
}

TEST_F(ResultScreens, TheCountdownRingEmptiesOverThreeSecondsOfGameTime) {
  Open(UIConfig::UI_FAIL);
  const auto* ring = Find("FailPage/tick_img/TimeImage")->getComponent<engine::ui::Image>();
  EXPECT_EQ(ring->fillAmount(), 1.0f) << "full when it opens";
  Seconds(1.5f);
  // Half of three seconds leaves 0.5; after 2.5 seconds 0.5 / 3 = 1/6 is left. The tolerance of
  // 0.01 stands for 0.03 seconds, a little under two frames.
  EXPECT_NEAR(ring->fillAmount(), 0.5f, 0.01f);
  Seconds(1.0f);
  EXPECT_NEAR(ring->fillAmount(), 1.0f / 6.0f, 0.01f);
}

TEST_F(ResultScreens, ReviveGoesOnFromTheFailedStepWithNoCountdownAndNoInterstitial) {
  Open(UIConfig::UI_FAIL, 4, 3);
  Seconds(1.0f);
  Tap("FailPage/tick_img");
  EXPECT_EQ(posted, (std::vector<Posted>{{"NOTICE_RESUME_OBSTACLE", 0, false}}));
  // Takes the total to five seconds, well past the point where the countdown would have skipped
  // the level.
  Seconds(4.0f);
  EXPECT_EQ(posted.size(), 1u) << "no skip comes later";
  EXPECT_EQ(Logged(kInterstitial), 0);
  EXPECT_EQ(Player().Level(), 4);
  EXPECT_EQ(Player().Step(), 3);
}

TEST_F(ResultScreens, TheFirstFailScreenOnlyRestartsWithNoReviveNoCountdownAndNoInterstitial) {
  Open(UIConfig::UI_FIRST_FAIL, 9, 1);
  EXPECT_EQ(Find("FirstFailPage/tick_img/TimeImage"), nullptr);
  EXPECT_EQ(Find("FirstFailPage/text_skip"), nullptr);
  Seconds(5.0f);
  EXPECT_TRUE(posted.empty()) << "nothing runs out";
  // The same child name as the revive button on FailPage, but here it restarts the level and posts
  // the same two notices as a skip.
  Tap("FirstFailPage/tick_img");
  EXPECT_EQ(posted, (std::vector<Posted>{{"NOTICE_CLEAR_ALL_OBSTACLES", 0, true},
                                         {"NOTICE_RESET_CURRENT_LEVEL", 0, false}}));
  EXPECT_EQ(Logged(kInterstitial), 0);
}

struct LeadOnCase {
  // The level just cleared; the next field is the level the record must show after the tap.
  int cleared;
  int level;
  bool bonus;
  std::vector<std::string> events;
};

TEST_F(ResultScreens, TheSuccessButtonLeadsToTheNextLevelOrAfterEveryFifthIntoABonusLevel) {
  const LeadOnCase cases[] = {
      {1, 2, false, {}},
      {3, 4, false, {"Lv5Start"}},
      {4, 5, false, {"Lv5Pass"}},
      {5, 5, true, {"Lv5Pass"}},
      {8, 9, false, {"Lv10Start"}},
      {9, 10, false, {"Lv10Pass"}},
      {10, 10, true, {"Lv10Pass"}},
      {11, 12, false, {}},
      {15, 15, true, {}},
  };
  const std::vector<std::string> allEvents = {"Lv5Pass", "Lv10Pass", "Lv5Start", "Lv10Start"};
  for (const LeadOnCase& c : cases) {
    // Starting values that differ from every expected result of entering a bonus level (3, 1 and
    // 0), so a field left untouched is noticed.
    Player().GoldLevel(2);
    Player().GoldStep(3);
    Player().goldOneStage(40);
    // Starts as the opposite of what is expected, so the tap itself has to set it in both
    // directions.
    Player().runGoldLevel = !c.bonus;
    Open(UIConfig::UI_SUCCESS, c.cleared, 2);
    Tap("SuccessPage/tick_img");
    const std::string what = "clearing level " + std::to_string(c.cleared);
    EXPECT_EQ(UIManager::GetUI(UIConfig::UI_SUCCESS), nullptr) << what;
    EXPECT_EQ(Logged(kInterstitial), 1) << what;
    EXPECT_EQ(Player().Level(), c.level) << what;
    EXPECT_EQ(Player().runGoldLevel, c.bonus) << what;
    std::vector<Posted> expected = {{"NOTICE_CLEAR_ALL_OBSTACLES", 0, true}};
    // Entering a bonus level keeps the record at the cleared level, as with 5 staying 5, and moves
    // the gold level on from 2 to 3, back at step 1 with no gold collected.
    if (c.bonus) {
      EXPECT_EQ(Player().GoldLevel(), 3) << what;
      EXPECT_EQ(Player().GoldStep(), 1) << what;
      EXPECT_EQ(Player().goldOneStage(), 0) << what;
      expected.push_back({"NOTICE_GOTO_GOLD_LEVEL_AND_STEP", 0, false});
      expected.push_back({"NOTICE_SHOW_TOP_PROGRESS", 0, false});
      expected.push_back({"NOTICE_SHOW_RIGHTBUTTONS", 0, false});
    } else {
      EXPECT_EQ(Player().GoldLevel(), 2) << what;
      expected.push_back({"NOTICE_GOTO_NEXT_LEVEL", 0, false});
      // The tag tells the two routes apart: the right buttons get 1 on the way to a normal level
      // and 0 before a bonus level.
      expected.push_back({"NOTICE_SHOW_RIGHTBUTTONS", 1, false});
    }
    EXPECT_EQ(posted, expected) << what;
    std::vector<std::string> sent;
    // Adds a name once for each logged line, so an event sent twice shows up twice and fails. The
    // closing quote in the pattern stops a longer event name from matching. The order follows
    // allEvents, not the order of sending.
    for (const std::string& event : allEvents)
      for (int i = Logged("--- clickSend {\"EventName_" + event + "\""); i > 0; --i)
        sent.push_back(event);
    EXPECT_EQ(sent, c.events) << what;
    Frames(1);
  }
}

TEST_F(ResultScreens, TheSuccessAndAllDoneScreensPlayTheFinishSoundTheBonusScreenDoesNot) {
  const std::pair<int, bool> cases[] = {{UIConfig::UI_SUCCESS, true},
                                        {UIConfig::UI_GOLD_SUCCESS, false},
                                        {UIConfig::UI_ALL_DONE, true}};
  for (const auto& [id, finish] : cases) {
    Open(id);
    // The whole list is compared, so the sound must be played exactly once and no other sound
    // beside it.
    EXPECT_EQ(audio.played,
              finish ? std::vector<std::string>{"Audio/finish"} : std::vector<std::string>{})
        << id;
    UIManager::OnCloseUI(id);
    Frames(1);
  }
}

TEST_F(ResultScreens, TheBonusCompleteScreenShowsTheBonusGoldEvenNoneAndLeadsToTheNextLevel) {
  // Zero is a case of its own: the text must read 0, not stay empty or keep the prefab's caption.
  for (const int gold : {0, 58}) {
    Player().goldOneStage(gold);
    Player().runGoldLevel = true;
    Open(UIConfig::UI_GOLD_SUCCESS, 10, 2);
    EXPECT_EQ(TextOf("BonusCompletePage/text_score"), std::to_string(gold));
    // Drops what the opening logged, so the interstitial counted below can only come from the tap.
    lines.clear();
    Tap("BonusCompletePage/tick_img");
    EXPECT_FALSE(Player().runGoldLevel);
    EXPECT_EQ(Player().Level(), 11);
    EXPECT_EQ(posted, (std::vector<Posted>{{"NOTICE_CLEAR_ALL_OBSTACLES", 0, true},
                                           {"NOTICE_GOTO_NEXT_LEVEL", 0, false}}))
        << "the right buttons stay hidden";
    EXPECT_EQ(Logged(kInterstitial), 1);
    Frames(1);
  }
}

// Every object below `object` that has a component T, by name.
template <class T>
std::vector<std::string> WithComponent(const Object& object) {
  // Despite the wording above, the object itself is tested too and comes first, followed by each
  // child's subtree in order.
  std::vector<std::string> found;
  if (object.getComponent<T>()) found.push_back(object.name());
  for (std::size_t i = 0; i < object.childCount(); ++i)
    for (const std::string& name : WithComponent<T>(*object.child(i))) found.push_back(name);
  return found;
}

TEST_F(ResultScreens, TheAllDoneScreenHasNoWayOn) {
  Open(UIConfig::UI_ALL_DONE, 50, 3);
  Object* root = Find("SuccessAllPage");
  ASSERT_NE(root, nullptr);
  // With no Button anywhere in the tree there is nothing to tap; the wait that follows shows that
  // no timer leads on either.
  EXPECT_EQ(WithComponent<engine::ui::Button>(*root), std::vector<std::string>{});
  Seconds(5.0f);
  EXPECT_TRUE(posted.empty());
  EXPECT_NE(UIManager::GetUI(UIConfig::UI_ALL_DONE), nullptr) << "it stays";
}

TEST_F(ResultScreens, ShowingAScreenAgainKeepsOneSetOfHandlersAndClosingDropsThemAll) {
  game::NoticeDispatcher& bus = game::NoticeDispatcher::GetInstance();
  // The count before the screen opens is the baseline, so the test does not depend on how many
  // listeners the rest of the game has.
  const std::size_t hud = bus.ListenerCount(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  Open(UIConfig::UI_FAIL, 4, 3);
  // Calls the manager directly because Open would reset the player record and empty the recorders.
  UIManager::OnOpenUI(UIConfig::UI_FAIL, 0, {}, UILayer::UI, 0);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO), hud + 1);
  const std::string before = TextOf("FailPage/text_score");
  // Changes the score while the screen is open and listening; the shown text must not follow.
  Player().AddScore(50);
  EXPECT_EQ(TextOf("FailPage/text_score"), before) << "the texts keep the opening values";
  Tap("FailPage/text_skip");
  // One skip posts two notices, so a second set of handlers would show up as more than two.
  EXPECT_EQ(posted.size(), 2u) << "one skip, not two";
  EXPECT_EQ(Logged(kInterstitial), 1);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO), hud);
}

TEST_F(ResultScreens, AFailScreenMissingItsRingAndReviveSaysSoAndStillTakesTheSkipInTime) {
  const fs::path dir = fs::path(::testing::TempDir()) / "result_screens_assets";
  fs::create_directories(dir / "Prefabs" / "UI");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything loads it. The prefab keeps only the skip text with its button; tick_img, the
  // ring below it and the bonus row are left out.
  std::ofstream(dir / "Prefabs" / "UI" / "FailPage.object.json") << R"({
    "name": "FailPage",
    "components": [{"type": "RectTransform"}],
    "children": [{"name": "text_skip", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 100]},
      {"type": "Text", "text": "Skip"}, {"type": "Button"}]}]
  })";
  engine::Resources bare(dir.string());
  Register(bare);
  // Only the screen opened next takes its prefab from here; the HUD was already built from the
  // full assets in SetUp.
  game::GameContext::resources = &bare;
  Open(UIConfig::UI_FAIL, 2, 3);
  // Counts errors that name both the prefab and the missing child, since a message without the
  // prefab's path would not tell a maintainer where to look.
  const auto named = [this](std::string_view part) {
    return std::count_if(errors.begin(), errors.end(), [&](const std::string& e) {
      return e.find("Prefabs/UI/FailPage") != std::string::npos &&
             e.find(part) != std::string::npos;
    });
  };
  EXPECT_EQ(named("'tick_img'"), 1);
  EXPECT_EQ(named("'bonus'"), 1);
  // The countdown must run out at three seconds even with no ring to draw it, and then take the
  // same route as an ordinary skip.
  Seconds(3.05f);
  EXPECT_EQ(UIManager::GetUI(UIConfig::UI_FAIL), nullptr);
  EXPECT_EQ(posted, (std::vector<Posted>{{"NOTICE_CLEAR_ALL_OBSTACLES", 0, true},
                                         {"NOTICE_RESET_CURRENT_LEVEL", 0, false}}));
}

}  // namespace
