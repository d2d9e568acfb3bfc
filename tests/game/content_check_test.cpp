/*
 * Proves that content which parses but cannot be played through is reported with its file and its
 * reason. Each case edits an in-memory copy of the shipped documents, or names one asset file to
 * replace in a temporary folder that otherwise links to the shipped assets. The edited documents
 * go through the normal reader and must succeed there, then the playability check searches them
 * and returns the fault, or an empty text. A separate test covers what the data manager does with
 * such a fault once its loads have finished.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/resources/template.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_components.h"
#include "game/boot/ContentCheck.h"
#include "game/config/GameDataManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/shooting/Shooting.h"

namespace fs = std::filesystem;
using Doc = game::GameDataManager::Document;
using nlohmann::json;

namespace {

// Reads the file again at each call, so edits to one copy cannot leak into another. A file that
// cannot be opened yields empty text, which the JSON parser rejects with an exception.
json Shipped(const char* name) {
  std::ifstream in(fs::path(VELTRAP_ASSETS) / "Config" / name);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

/// The element of a "data" array whose `key` is `value`.
json& Element(json& document, const char* key, int value) {
  // Returns a reference into the document, so the caller's assignment changes the copy that is
  // later dumped.
  for (json& e : document["data"])
    if (e[key] == value) return e;
  // Throwing keeps a case from quietly testing unchanged content after the shipped numbers have
  // changed.
  throw std::runtime_error("no such element");
}
// Removes the first match and returns at once, because erasing invalidates the iterator that the
// loop would advance. Without a match the document stays as it was, and the case then fails for
// lack of its fault.
void Erase(json& document, const char* key, int value) {
  auto& data = document["data"];
  for (auto it = data.begin(); it != data.end(); ++it)
    if ((*it)[key] == value) {
      data.erase(it);
      return;
    }
}

/// The shipped content, changed by a case: the five documents, and one file of the asset
/// folder replaced (its text, or a folder when the text is "<folder>").
struct Content {
  json gun = Shipped("gun.json");
  json target = Shipped("target.json");
  json obstacle = Shipped("obstacle.json");
  json level = Shipped("level.json");
  json goldlevel = Shipped("goldlevel.json");
  // A path relative to the asset folder. While it is empty the test uses the shipped folder
  // directly and builds nothing on disk.
  std::string replacedFile;
  std::string replacement;
};

// The name becomes part of the GoogleTest name and of the temporary folder, so it must be unique
// and made of letters, digits or underscores.
struct UnplayableCase {
  const char* name;
  std::function<void(Content&)> change;
  /// What the line says; "" for content that plays.
  const char* says;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const UnplayableCase& c, std::ostream* os) {
  *os << c.name;
}

/// An asset folder that is the shipped one but for the file at `relative`: every other entry
/// along the way is a link to the shipped one.
fs::path Overlay(const fs::path& root, const std::string& relative, const std::string& text) {
  // Walks down the path one part at a time. For "Config/reward.json" the root gets links to the
  // shipped entries except Config, then a real Config folder gets links to its shipped entries
  // except reward.json, and the replacement is written there.
  fs::path shipped = VELTRAP_ASSETS;
  fs::path made = root;
  fs::create_directories(made);
  const fs::path target = relative;
  auto part = target.begin();
  for (; part != target.end(); ++part) {
    // The part on the path must not be linked: writing beneath such a link would change the
    // shipped assets themselves.
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != *part)
        fs::create_symlink(entry.path(), made / entry.path().filename());
    shipped /= *part;
    made /= *part;
    // The last part is the replaced entry itself and is made after the loop, as a file or as a
    // folder.
    if (std::next(part) != target.end()) fs::create_directory(made);
  }
  if (text == "<folder>")
    fs::create_directory(made);
  else
    std::ofstream(made) << text;
  return root;
}

// Component types are registered once for the suite, since templates name their components by
// type. The data manager and the dispatcher are reset after each case because the next one reads
// its own documents into them.
class Unplayable : public ::testing::TestWithParam<UnplayableCase> {
 protected:
  static void SetUpTestSuite() {
    engine::ui::registerUiComponents();
    engine::registerRenderComponents();
    engine::registerFractureComponents();
    engine::registerPhysicsComponents();
    game::RegisterShootingComponents();
  }
  void TearDown() override {
    game::GameDataManager::ResetInstance();
    game::NoticeDispatcher::ResetInstance();
    // remove_all deletes symbolic links without following them, so the shipped files behind the
    // links stay.
    if (!folder.empty()) fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_P(Unplayable, ContentIsNamedWithItsFileAndReason) {
  const UnplayableCase& c = GetParam();
  Content content;
  c.change(content);
  std::string root = VELTRAP_ASSETS;
  if (!content.replacedFile.empty()) {
    // The process id and the case name keep test processes that run at the same time out of each
    // other's folders.
    folder = fs::temp_directory_path() /
             ("veltrap_content_" + std::to_string(::getpid()) + "_" + c.name);
    root = Overlay(folder, content.replacedFile, content.replacement).string();
  }
  engine::Resources resources(root);
  // The loaders are registered on this particular Resources object, so each case needs them again
  // before the check loads a template.
  engine::registerTemplates(resources);
  engine::ui::registerSprites(resources);
  engine::registerAudio(resources);
  game::GameDataManager& data = game::GameDataManager::GetInstance();
  // The edited documents must still read without error. That makes a fault found below one of
  // playability and not of format.
  ASSERT_TRUE(data.ReadDocument(Doc::Gun, "Config/gun", content.gun.dump()));
  ASSERT_TRUE(data.ReadDocument(Doc::Target, "Config/target", content.target.dump()));
  ASSERT_TRUE(data.ReadDocument(Doc::Obstacle, "Config/obstacle", content.obstacle.dump()));
  ASSERT_TRUE(data.ReadDocument(Doc::Level, "Config/level", content.level.dump()));
  ASSERT_TRUE(data.ReadDocument(Doc::GoldLevel, "Config/goldlevel", content.goldlevel.dump()));
  // The switch outlasts the test, so logging is off just around the check and back on before the
  // result is judged.
  engine::log::setEnabled(false);
  const std::string fault = game::FindUnplayableContent(data, resources);
  engine::log::setEnabled(true);
  if (*c.says)
    EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
  else
    EXPECT_EQ(fault, "");
}

TEST(PlayableCheck, AFaultStopsTheStartAsALoadFailureDoes) {
  game::GameDataManager& data = game::GameDataManager::GetInstance();
  int completions = 0;
  // Holds a pointer to the local count, so the listener must be gone before this test returns.
  struct Counter {
    int* count;
    void On(int, const std::any&) { ++*count; }
  } counter{&completions};
  game::NoticeDispatcher::GetInstance().Register(
      game::NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE,
      game::NoticeDataListener(&counter, &Counter::On));
  int asked = 0;
  // Stands in for the real check and also records how often it is asked.
  data.SetPlayableCheck([&] {
    ++asked;
    return std::string("configuration 'Config/level': there is no level 1");
  });
  engine::log::setEnabled(false);
  // Five documents make a full load. Four leave the check unasked; the fifth triggers it once, and
  // its fault takes the place of the completion notice.
  data.AddLoadConfigAsyncNum(4);
  EXPECT_EQ(asked, 0);
  data.AddLoadConfigAsyncNum(1);
  engine::log::setEnabled(true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(data.LoadError(), "configuration 'Config/level': there is no level 1");
  // There is no fixture to do this. The dispatcher still holds the address of a local and the
  // manager holds a lambda that refers to one, so both are reset before the locals disappear.
  game::NoticeDispatcher::ResetInstance();
  game::GameDataManager::ResetInstance();
}

/// The shipped reward file with the coin of its second goal written as `coin`.
std::string RewardWithCoin(const std::string& coin) {
  json reward = Shipped("reward.json");
  // The text is parsed as JSON, so "\"20\"" becomes a string and "[1,2]" an array. Index 1 is the
  // second goal, the one messages call "element 1".
  reward["data"][1]["coin"] = json::parse(coin);
  return reward.dump();
}

// A valid template that loads but has no children, so the fault must come from the search for the
// button and not from loading.
const char* kButtonless = R"({"name":"SuccessPage","components":[{"type":"RectTransform"}]})";

// Each row changes one thing and gives a part of the expected fault, so the wording around it may
// vary. Rows with an empty text expect no fault at all. The last lambda turns the case name into
// the test name.
INSTANTIATE_TEST_SUITE_P(
    Content, Unplayable,
    ::testing::Values(
        UnplayableCase{"TheShippedContentPlays", [](Content&) {}, ""},
        UnplayableCase{"AnEmptyLevelList", [](Content& c) { c.level["data"] = json::array(); },
                       "configuration 'Config/level': it holds no levels"},
        UnplayableCase{"NoLevel1", [](Content& c) { Erase(c.level, "level", 1); },
                       "configuration 'Config/level': there is no level 1"},
        UnplayableCase{"AGapInTheLevels", [](Content& c) { Erase(c.level, "level", 30); },
                       "level 30 is missing, so the game cannot go on after level 29"},
        UnplayableCase{"ALevelWithNoSteps",
                       [](Content& c) { Element(c.level, "level", 3)["data"] = json::array(); },
                       "configuration 'Config/level': level 3 has no steps"},
        UnplayableCase{"StepsThatDoNotStartAt1",
                       [](Content& c) { Element(c.level, "level", 4)["data"][0]["step"] = 7; },
                       "level 4 has no step 1 to start with"},
        UnplayableCase{"AGapInTheSteps",
                       [](Content& c) { Element(c.level, "level", 20)["data"][1]["step"] = 9; },
                       "level 20 has no step 2, so the game cannot go on after its step 1"},
        UnplayableCase{"TooFewLevelsForTheEnd",
                       [](Content& c) {
                         auto& data = c.level["data"];
                         // Keeps the first 40 levels without a gap, so the fault is the early end
                         // and not a missing number.
                         data.erase(data.begin() + 40, data.end());
                       },
                       "it holds 40 levels; the game ends after level 50"},
        UnplayableCase{"AMissingBonusLevel", [](Content& c) { Erase(c.goldlevel, "level", 4); },
                       "configuration 'Config/goldlevel': bonus level 4 is missing"},
        UnplayableCase{"ABonusLevelWithNoSteps",
                       [](Content& c) { Element(c.goldlevel, "level", 9)["data"] = json::array(); },
                       "bonus level 9 has no steps"},
        UnplayableCase{"NoGun1", [](Content& c) { Erase(c.gun, "gunType", 1); },
                       "configuration 'Config/gun': there is no gun 1"},
        UnplayableCase{"NoTarget1", [](Content& c) { Erase(c.target, "tar_type", 1); },
                       "configuration 'Config/target': there is no target 1"},
        UnplayableCase{"AHudWithoutItsShootButton",
                       [](Content& c) {
                         // Offset is still there, which leaves the button below it as the missing
                         // part of the path.
                         c.replacedFile = "Prefabs/UI/MainUI.object.json";
                         c.replacement = R"({"name":"MainUI","children":[{"name":"Offset"}]})";
                       },
                       "template 'Prefabs/UI/MainUI': there is no button 'Offset/buttonShoot'"},
        UnplayableCase{"ASuccessScreenWithoutItsButton",
                       [](Content& c) {
                         c.replacedFile = "Prefabs/UI/SuccessPage.object.json";
                         c.replacement = kButtonless;
                       },
                       "template 'Prefabs/UI/SuccessPage': there is no button 'tick_img'"},
        UnplayableCase{"ABrokenSuccessScreen",
                       [](Content& c) {
                         // Here the template itself cannot be parsed, which is reported as a load
                         // failure and not as a missing button.
                         c.replacedFile = "Prefabs/UI/SuccessPage.object.json";
                         c.replacement = "{ not json";
                       },
                       "template 'Prefabs/UI/SuccessPage': cannot load"},
        UnplayableCase{"AFolderInPlaceOfAScreen",
                       [](Content& c) {
                         c.replacedFile = "Prefabs/UI/FailPage.object.json";
                         // A folder under the file's name exists but cannot be read as a file, and
                         // the fault says so.
                         c.replacement = "<folder>";
                       },
                       "'Prefabs/UI/FailPage.object.json' is a folder, not a file"},
        UnplayableCase{"ARewardCoinBeyondAnInt",
                       [](Content& c) {
                         c.replacedFile = "Config/reward.json";
                         // Well past 2147483647, the largest value of a 32-bit int.
                         c.replacement = RewardWithCoin("1000000000000");
                       },
                       "configuration 'Config/reward': element 1: \"coin\" is out of range"},
        UnplayableCase{"ANegativeRewardCoin",
                       [](Content& c) {
                         c.replacedFile = "Config/reward.json";
                         c.replacement = RewardWithCoin("-1000");
                       },
                       "configuration 'Config/reward': element 1: \"coin\" is below 0: -1000"},
        UnplayableCase{"ARewardCoinThatIsNoNumber",
                       [](Content& c) {
                         c.replacedFile = "Config/reward.json";
                         c.replacement = RewardWithCoin("[1,2]");
                       },
                       "configuration 'Config/reward': element 1: \"coin\" is not a whole number"},
        UnplayableCase{"ARewardCoinWrittenAsText",
                       [](Content& c) {
                         c.replacedFile = "Config/reward.json";
                         // A changed file that still plays: a whole number written as text is an
                         // accepted coin.
                         c.replacement = RewardWithCoin("\"20\"");
                       },
                       ""},
        UnplayableCase{"NoRewardFile",
                       [](Content& c) {
                         c.replacedFile = "Config/reward.json";
                         // The reward file is not one of the five documents, so this fault shows
                         // that the check reads it from the resources by itself.
                         c.replacement = "<folder>";
                       },
                       "configuration 'Config/reward': 'Config/reward.json' is a folder"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
