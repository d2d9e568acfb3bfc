/*
 * Checks how configuration text becomes game data, what is refused, and what the refusal says.
 * Most tests hand JSON text straight to the data manager or the reward reader and compare the
 * parsed values or the logged error, so no asset folder is needed. The loading tests take the
 * longer path: the manager starts its loads, a scene tick pumps the resources, and a completion
 * notice follows when the documents have been read. The manager, the dispatcher and the game
 * context are shared by the whole process, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "game/config/ConfigData.h"
#include "game/config/GameDataManager.h"
#include "game/config/RewardGoals.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

using game::GameDataManager;
using Doc = game::GameDataManager::Document;

namespace {

// Collects the Error lines that a test provokes; other severities are dropped. The sink captures
// this fixture, so TearDown must detach it before the fixture is destroyed, or a later log line
// would write into a dead vector.
class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setSink([this](engine::log::Severity s, std::string_view line) {
      if (s == engine::log::Severity::Error) errors.emplace_back(line);
    });
  }
  void TearDown() override {
    engine::log::setSink({});
    GameDataManager::ResetInstance();
    game::NoticeDispatcher::ResetInstance();
    game::GameContext::Reset();
  }
  // Bound when the fixture is constructed, before SetUp. GoogleTest builds a new fixture for each
  // test, so the reference is fetched again after the previous TearDown has reset the instance.
  GameDataManager& data = GameDataManager::GetInstance();
  std::vector<std::string> errors;
};

TEST_F(Config, GunMembersReadWithDefaultsForWhatIsAbsent) {
  // Numbers may be written as JSON text: "5" fills an int and "7.5" a float, next to a plain 3.
  // The second gun has nothing but its key, so it shows the defaults.
  ASSERT_TRUE(data.ReadDocument(Doc::Gun, "Config/gun",
                                R"({"data":[{"gunType":2,"bulletType":"5","speed":"7.5",
                                  "lifetime":3},{"gunType":3}]})"));
  const game::GunData* gun = data.GetGunData(2);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->bulletType, 5);
  EXPECT_FLOAT_EQ(gun->bulletSpeed, 7.5f);
  EXPECT_FLOAT_EQ(gun->bulletLifetime, 3.0f);
  EXPECT_EQ(gun->iconUrl, "");
  EXPECT_EQ(data.GetGunData(3)->bulletType, 0);
  EXPECT_EQ(data.GetGunData(4), nullptr);
}

TEST_F(Config, VectorTextsParseTheirFirstPartsAndRejectMalformedOnes) {
  struct Case {
    const char* text;
    bool ok;
    glm::vec3 value;
  };
  // Parts beyond the third are ignored, so "1_2_3_4" reads as (1, 2, 3), while too few parts are
  // an error. An empty part is an error too: "1__3" is not read as 1, 0, 3.
  const Case cases[] = {
      {"0_1.5_-20", true, {0, 1.5f, -20}},
      {"1_2_3_4", true, {1, 2, 3}},
      {"1_2", false, {}},
      {"1_x_3", false, {}},
      {"", false, {}},
      {"1__3", false, {}},
  };
  for (const Case& c : cases) {
    const auto parsed = game::ParseVector3(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    // Guards the dereference: when a text parses against expectation, or the reverse, the check
    // above has already failed and there is no value to compare.
    if (parsed && c.ok) {
      EXPECT_EQ(*parsed, c.value) << c.text;
    }
  }
  const auto identity = game::ParseQuaternion("0_0_0_1");
  ASSERT_TRUE(identity);
  // The text is ordered x_y_z_w but the glm constructor takes w first, so the trailing 1 of
  // "0_0_0_1" becomes the first argument here.
  EXPECT_EQ(*identity, glm::quat(1, 0, 0, 0));
}

TEST_F(Config, AMalformedTargetStopsTheReadingAtThatElementAndKeepsTheOnesBefore) {
  // The second target has a position of two parts. The third is well formed, yet it must stay
  // unread, because reading stops at the first bad element and does not skip it.
  EXPECT_FALSE(data.ReadDocument(Doc::Target, "Config/target", R"({"data":[
      {"tar_type":1,"path":"t1","position":"0_0_0","scale":"1_1_1","rotation":"0_0_0_1"},
      {"tar_type":2,"path":"t2","position":"0_0","scale":"1_1_1","rotation":"0_0_0_1"},
      {"tar_type":3,"path":"t3","position":"0_0_0","scale":"1_1_1","rotation":"0_0_0_1"}]})"));
  EXPECT_NE(data.GetTargetData(1), nullptr);
  EXPECT_EQ(data.GetTargetData(2), nullptr);
  EXPECT_EQ(data.GetTargetData(3), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("Config/target"), std::string::npos);
  // Elements are counted from 0 in messages, so "element 1" is the target whose tar_type is 2.
  EXPECT_NE(errors.back().find("element 1"), std::string::npos);
  EXPECT_NE(errors.back().find("position"), std::string::npos);
}

TEST_F(Config, BrokenDocumentsFailWithTheFileAndTheReason) {
  struct Case {
    Doc doc;
    const char* text;
    const char* reason;
  };
  // Each row breaks a different layer: the JSON syntax, the "data" array, the uniqueness of a key,
  // a required member, and the kind of the element itself. Obstacles lack a default for position,
  // unlike the optional members of a gun.
  const Case cases[] = {
      {Doc::Gun, "{not json", "not valid JSON"},
      {Doc::Gun, R"({"items":[]})", "\"data\""},
      {Doc::Gun, R"({"data":[{"gunType":1},{"gunType":1}]})", "gunType 1 appears twice"},
      {Doc::Obstacle, R"({"data":[{"type":3,"path":"cube","scale":"1_1_1"}]})", "position"},
      {Doc::Level, R"({"data":[{"level":1},{"level":1}]})", "level 1 appears twice"},
      {Doc::Target, R"({"data":[7]})", "not a JSON object"},
  };
  for (const Case& c : cases) {
    // The rows share one error list, so it is emptied first. The count below then proves that one
    // broken document gives exactly one line, and guards the access to errors[0].
    errors.clear();
    EXPECT_FALSE(data.ReadDocument(c.doc, "Config/x", c.text)) << c.text;
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_NE(errors[0].find("Config/x"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
}

TEST_F(Config, ANumberItsFieldCannotHoldIsADataErrorNamingTheFileTheElementAndTheMember) {
  struct Case {
    Doc doc;
    const char* text;
    const char* reason;
  };
  // The integer rows sit just past the ends of a 32-bit int: 2147483648 is one too many and
  // -2147483649 one too few. 1e39 is a valid double but exceeds the largest float, about 3.4e38.
  // The texts "inf" and "nan" must be refused although common number parsers accept them.
  const Case cases[] = {
      {Doc::Gun, R"({"data":[{"gunType":1},{"gunType":1e308}]})", "element 1: \"gunType\""},
      {Doc::Gun, R"({"data":[{"gunType":2147483648}]})", "\"gunType\" is out of range"},
      {Doc::Gun, R"({"data":[{"gunType":-2147483649}]})", "\"gunType\" is out of range"},
      {Doc::Gun, R"({"data":[{"gunType":18446744073709551615}]})", "\"gunType\""},
      {Doc::Gun, R"({"data":[{"gunType":"99999999999"}]})", "\"gunType\" is out of range"},
      {Doc::Gun, R"({"data":[{"gunType":1,"speed":1e39}]})", "\"speed\" is out of range"},
      {Doc::Gun, R"({"data":[{"gunType":1,"lifetime":"inf"}]})", "\"lifetime\""},
      {Doc::Gun, R"({"data":[{"gunType":1,"lifetime":"nan"}]})", "\"lifetime\""},
      {Doc::Level, R"({"data":[{"level":-1e12}]})", "element 0: \"level\""},
      {Doc::GoldLevel, R"({"data":[{"level":1,"data":[{"step":1,"obstacle_list":
                            [{"obj_type":1e20,"index":0}]}]}]})",
       "\"obj_type\" is out of range"},
      {Doc::Target, R"({"data":[{"tar_type":1,"position":"nan_0_0","scale":"1_1_1",
                         "rotation":"0_0_0_1"}]})",
       "\"position\" is not numbers"},
  };
  for (const Case& c : cases) {
    errors.clear();
    EXPECT_FALSE(data.ReadDocument(c.doc, "Config/x", c.text)) << c.text;
    ASSERT_EQ(errors.size(), 1u) << c.text;
    // The fixed prefix ensures that the fault is tied to an element, even in rows whose reason
    // names just the member.
    EXPECT_NE(errors[0].find("configuration 'Config/x': element"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
  // Run on the same instance after the refusals, which shows that they do not block a later good
  // read. 2147483647 is the largest int, and -3.4e38 lies just inside the float range.
  ASSERT_TRUE(data.ReadDocument(Doc::Gun, "Config/gun",
                                R"({"data":[{"gunType":2147483647,"speed":-3.4e38}]})"))
      << "the ends of the ranges still read";
  EXPECT_FLOAT_EQ(data.GetGunData(2147483647)->bulletSpeed, -3.4e38f);
}

TEST_F(Config, ARewardCoinThatCannotBePaidAsWrittenStopsTheRewardFileNamingElementAndMember) {
  struct Case {
    const char* coin;
    /// The reason after "configuration 'Config/reward': element 1: "; "" for a coin that reads.
    const char* reason;
    // The coin expected when the reason is empty; in the faulty rows it is not looked at.
    int reads;
  };
  // A coin may be text or have a zero fraction ("20", 30.0), but it must be whole, at least 0 and
  // fit an int. 1073741829 also catches a detour through float, which near that size holds
  // multiples of 128 and would give 1073741824.
  const Case cases[] = {
      {"1000000000000", "\"coin\" is out of range: 1000000000000", 0},
      {"2147483648", "\"coin\" is out of range: 2147483648", 0},
      {"-1000", "\"coin\" is below 0: -1000", 0},
      {"\"20\"", "", 20},
      {"\"99999999999\"", "\"coin\" is out of range: \"99999999999\"", 0},
      {"\"twenty\"", "\"coin\" is not a whole number: \"twenty\"", 0},
      {"null", "\"coin\" is not a whole number: null", 0},
      {"2.7", "\"coin\" is not a whole number: 2.7", 0},
      {"[1,2]", "\"coin\" is not a whole number: [1,2]", 0},
      {"true", "\"coin\" is not a whole number: true", 0},
      {"30.0", "", 30},
      {"0", "", 0},
      {"1073741829", "", 1073741829},
      {"2147483647", "", 2147483647},
  };
  for (const Case& c : cases) {
    // The coin is spliced in as raw JSON, so a row that means text carries its own quotes. The
    // first goal is valid in each row, which makes the faulty one element 1.
    const std::string text = std::string(R"({"data":[{"desc":"a","coin":5,"rewardType":3},)") +
                             R"({"desc":"b","rewardType":1,"condition":10,"coin":)" + c.coin +
                             "}]}";
    const game::RewardGoals read = game::RewardGoals::Read(text);
    if (*c.reason) {
      EXPECT_EQ(read.fault, std::string("configuration 'Config/reward': element 1: ") + c.reason)
          << c.coin;
      // The valid first goal is dropped as well. This differs from ReadDocument, which keeps the
      // targets read before the bad one.
      EXPECT_TRUE(read.goals.empty()) << "no goal of a faulty file is offered: " << c.coin;
    } else {
      EXPECT_EQ(read.fault, "") << c.coin;
      ASSERT_EQ(read.goals.size(), 2u) << c.coin;
      EXPECT_EQ(read.goals[1].coin, c.reads) << c.coin;
      EXPECT_EQ(read.goals[1].desc, "b");
      EXPECT_EQ(read.goals[1].rewardType, 1);
      EXPECT_EQ(read.goals[1].condition, 10);
    }
  }
  // Coin has no default, unlike the optional members of a gun: leaving it out is a fault.
  EXPECT_EQ(game::RewardGoals::Read(R"({"data":[{"desc":"no coin","rewardType":1}]})").fault,
            "configuration 'Config/reward': element 0: \"coin\" is missing");
  // The message prints the parsed number and not the source text, so 1e12 comes back as
  // 1000000000000.0.
  EXPECT_EQ(
      game::RewardGoals::Read(R"({"data":[{"coin":1,"condition":1e12}]})").fault,
      "configuration 'Config/reward': element 0: \"condition\" is out of range: 1000000000000.0");
  EXPECT_EQ(game::RewardGoals::Read(R"({"data":[7]})").fault,
            "configuration 'Config/reward': element 0: not a JSON object");
  EXPECT_EQ(game::RewardGoals::Read("[").fault, "configuration 'Config/reward': not valid JSON");
}

TEST_F(Config, TheShippedRewardFileReadsWhole) {
  engine::Resources resources(VELTRAP_ASSETS);
  const game::RewardGoals read = game::RewardGoals::Load(resources);
  EXPECT_EQ(read.fault, "");
  // An exact count: adding or removing a shipped goal means changing this number too.
  EXPECT_EQ(read.goals.size(), 23u);
}

TEST_F(Config, LevelsCountElementsAndFindStepsByNumber) {
  // Three elements give a total of 3 although the highest level number is 5. Step 2 appears twice
  // in level 1, which is allowed for steps while a repeated level number is an error; both copies
  // count towards stepNum.
  ASSERT_TRUE(data.ReadDocument(Doc::Level, "Config/level", R"({"data":[
      {"level":1,"data":[{"step":1,"obstacle_strategy":4,
                          "obstacle_list":[{"obj_type":3,"index":0},{"obj_type":7,"index":1}]},
                         {"step":2},{"step":2,"obstacle_strategy":9}]},
      {"level":2},
      {"level":5,"data":[]}]})"));
  EXPECT_EQ(data.TotalLevel(), 3);
  const game::StepData* first = data.GetStepData(1, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->obstacle_strategy, 4);
  ASSERT_EQ(first->obstacleList.size(), 2u);
  EXPECT_EQ(first->obstacleList[1].obj_type, 7);
  EXPECT_EQ(data.GetStepData(1, 2)->obstacle_strategy, 0) << "the earlier step 2 wins";
  EXPECT_EQ(data.GetLevelData(1)->stepNum, 3);
  EXPECT_EQ(data.GetLevelData(2)->stepNum, 0);
  // Numbers below 1 are looked up like others and give null; they are not taken as array
  // positions.
  EXPECT_EQ(data.GetStepData(1, 0), nullptr);
  EXPECT_EQ(data.GetStepData(0, 1), nullptr);
  EXPECT_EQ(data.GetStepData(-1, 1), nullptr);
  EXPECT_EQ(data.GetLevelData(3), nullptr);
}

// No document is read here, so these answers must not depend on loaded configuration either.
TEST_F(Config, PricesDoNotDependOnWhatIsOwned) {
  EXPECT_EQ(data.GetGunCostForRandomUnlock(0), 90);
  EXPECT_EQ(data.GetGunCostForRandomUnlock(5), 90);
  EXPECT_EQ(data.GetWatchADRewardInUnlockGun(2), 30);
  EXPECT_EQ(data.GetTargetCostForRandomUnlock(1), 90);
  EXPECT_EQ(data.GetWatchADRewardInUnlockTarget(3), 30);
}

// Has the signature a notice listener needs and counts calls whatever their tag or data.
struct Counter {
  int count = 0;
  void On(int, const std::any&) { ++count; }
};

class ConfigLoading : public Config {
 protected:
  void run(int frames) {
    for (int i = 0; i < frames; ++i) scene.tick(1.0f / 60.0f);
  }
  engine::Scene scene;
  // Declared after the scene because it is created from it. The counter below is registered by
  // address, and TearDown clears the dispatcher before the members are destroyed.
  engine::Behaviour& host = scene.createObject("host").addComponent<engine::Behaviour>();
  Counter done;
};

TEST_F(ConfigLoading, TheShippedFilesLoadAndPostTheCompletionNoticeOnce) {
  engine::Resources resources(VELTRAP_ASSETS);
  // Loads finish when the resources are pumped, which happens once per tick here. The system
  // refers to a local, so the scene must not tick after the test body returns.
  scene.addSystem(engine::Phase::Input, [&](float) { resources.pump(); });
  game::GameContext::resources = &resources;
  // Registered before OnInit so that the notice cannot be missed.
  game::NoticeDispatcher::GetInstance().Register(
      game::NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE,
      game::NoticeDataListener(&done, &Counter::On));
  data.OnInit(&host);
  EXPECT_EQ(done.count, 0) << "loads finish on a later frame";
  run(5);
  EXPECT_EQ(done.count, 1);
  EXPECT_EQ(data.LoadedCount(), 5);
  EXPECT_FALSE(data.LoadsFailed());
  // Lower bounds, so the shipped content can grow without breaking the test.
  EXPECT_GE(data.TotalLevel(), 51);
  EXPECT_GE(data.TotalGoldLevel(), 10);
  for (int gun = 1; gun <= 6; ++gun) EXPECT_NE(data.GetGunData(gun), nullptr) << gun;
  EXPECT_TRUE(errors.empty());
}

TEST_F(ConfigLoading, AMissingDocumentNeverCompletesAndSaysWhichFile) {
  // The folder does not exist, so each of the five loads fails.
  engine::Resources resources(VELTRAP_FIXTURES "/no-such-folder");
  scene.addSystem(engine::Phase::Input, [&](float) { resources.pump(); });
  game::GameContext::resources = &resources;
  game::NoticeDispatcher::GetInstance().Register(
      game::NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE,
      game::NoticeDataListener(&done, &Counter::On));
  data.OnInit(&host);
  run(5);
  EXPECT_EQ(done.count, 0);
  EXPECT_EQ(data.LoadedCount(), 0);
  for (const char* file :
       {"Config/gun", "Config/target", "Config/obstacle", "Config/level", "Config/goldlevel"}) {
    // Searches the whole list because other error lines may stand between the ones about the
    // documents.
    const bool named = std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.find(std::string("configuration '") + file + "'") != std::string::npos;
    });
    EXPECT_TRUE(named) << file;
  }
  EXPECT_NE(data.LoadError().find("Config/gun"), std::string::npos);
  EXPECT_TRUE(data.LoadsFailed()) << "the game cannot start, and may say so";
}

TEST_F(ConfigLoading, GivenNoHostNothingIsLoaded) {
  data.OnInit(nullptr);
  // Gives a load that was started by mistake three frames in which to show up.
  run(3);
  EXPECT_EQ(data.LoadedCount(), 0);
}

}  // namespace
