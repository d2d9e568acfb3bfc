/*
 * Plays the game's stages in an engine scene with a small made-up configuration, and checks
 * obstacle patterns, the flow from step to step and the bonus levels. The Stage fixture writes
 * template files, builds a fresh scene and store for each test, and records posted notices, opened
 * screens and warnings. Pattern tests take a pattern from Build and drive it by hand, setting the
 * scene clock where motion matters. Flow tests call Configure, then Start, and let scene ticks
 * carry the clock through Driver to the shared StrategyManager. Driver also plays a cleared step:
 * a prepare notice, a wait of one second, then the hit notice. Because the managers are shared,
 * TearDown drops the scene before it resets them.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include "tests/support/allocation_counter.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_components.h"
#include "engine/render/render_components.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "engine/ui/canvas.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/config/ResManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/core/Utils.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Gun.h"
#include "game/stage/ObjFactory.h"
#include "game/stage/StrategyFactory.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/UIManager.h"

using game::NoticeConfig;
using game::PlayerInfoManager;
using game::StrategyBase;
using game::StrategyFactory;
using game::StrategyManager;
using game::SystemConfig;
using game::UIConfig;
using game::UILayer;
using Doc = game::GameDataManager::Document;
namespace fs = std::filesystem;

using test_support::allocations;
using test_support::countAllocations;

namespace {

// --- content ---

/// One step: its pattern type and the obstacle types of its list.
struct StepSpec {
  int strategy;
  std::vector<int> obstacles;
};
/// Levels by number, each with its steps 1, 2, …
using Levels = std::map<int, std::vector<StepSpec>>;

// Builds the level document by nesting arrays: levels, their steps, and each step's obstacle list.
// Steps are numbered from 1 but obstacle indexes from 0, so {{1, {{6, {1, 2}}}}} gives level 1,
// step 1, strategy 6, with type 1 at index 0 and type 2 at index 1. An empty map still gives a
// valid document with an empty data array.
std::string LevelDocument(const Levels& levels) {
  nlohmann::json data = nlohmann::json::array();
  for (const auto& [level, steps] : levels) {
    nlohmann::json stepArray = nlohmann::json::array();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      nlohmann::json list = nlohmann::json::array();
      for (std::size_t k = 0; k < steps[i].obstacles.size(); ++k)
        list.push_back({{"obj_type", steps[i].obstacles[k]}, {"index", k}});
      stepArray.push_back(
          {{"step", i + 1}, {"obstacle_strategy", steps[i].strategy}, {"obstacle_list", list}});
    }
    data.push_back({{"level", level}, {"data", stepArray}});
  }
  return nlohmann::json{{"data", data}}.dump();
}

// Repeats one step throughout: Uniform(6, {1, {1}}, 2) gives levels 1 to 6 with two equal steps
// each.
Levels Uniform(int count, StepSpec step, int steps = 1) {
  Levels levels;
  for (int l = 1; l <= count; ++l) levels[l] = std::vector<StepSpec>(steps, step);
  return levels;
}

// Several types share a template on purpose: 3 and 7 are both the bar, 2 and 5 both the pillar, so
// a test can tell what depends on the type number from what depends on the mesh. Type 42 names a
// path that kTemplates does not have, which makes it the entry that cannot be built.
const char* kObstacles = R"({"data":[
  {"type":1,"path":"cube","position":"0_0_0","scale":"1_1_1"},
  {"type":2,"path":"pillar","position":"0_0_0","scale":"1_1_1"},
  {"type":3,"path":"bar","position":"0_0_0","scale":"1_1_1"},
  {"type":5,"path":"pillar","position":"0_0_0","scale":"1_1_1"},
  {"type":7,"path":"bar","position":"0_0_0","scale":"1_1_1"},
  {"type":8,"path":"painted","position":"0_0_0","scale":"1_1_1"},
  {"type":42,"path":"nowhere","position":"0_0_0","scale":"1_1_1"}]})";
// Type 1 is raised by 0.5 and doubled in size while type 2 keeps plain values, so a test can see
// that place and scale come from this document and not from the template.
const char* kTargets = R"({"data":[
  {"tar_type":1,"icon":"t1","path":"target_1","position":"0_0.5_0","scale":"2_2_2",
   "rotation":"0_0_0_1"},
  {"tar_type":2,"icon":"t2","path":"target_2","position":"0_0_0","scale":"1_1_1",
   "rotation":"0_0_0_1"}]})";

/// Templates, by path: the cube measures 1 × 3 (a 2 × 3 box at x scale 0.5), the bar 1 × 2.
const std::pair<const char*, const char*> kTemplates[] = {
    {"Prefabs/Obstacle/cube",
     R"({"name":"cube","tag":"Obstacle","scale":[0.5,1,1],
         "components":[{"type":"MeshFilter","mesh":"box","size":[2,3,1]}]})"},
    {"Prefabs/Obstacle/pillar",
     R"({"name":"pillar","tag":"Obstacle",
         "components":[{"type":"MeshFilter","mesh":"box","size":[1,1,1]}]})"},
    {"Prefabs/Obstacle/bar",
     R"({"name":"bar","tag":"Obstacle",
         "components":[{"type":"MeshFilter","mesh":"box","size":[1,2,1]}]})"},
    {"Prefabs/Obstacle/painted",
     R"({"name":"painted","tag":"Obstacle",
         "components":[{"type":"MeshFilter","mesh":"box","size":[1,1,1]},
                       {"type":"MeshRenderer","color":"#ffffff"}],
         "children":[{"name":"trim","components":[{"type":"MeshFilter","mesh":"box"},
                                                  {"type":"MeshRenderer","color":"#ff0000"}]}]})"},
    {"Prefabs/Gizmos/rawjinbi",
     R"({"name":"coin","tag":"Gold","components":[{"type":"MeshRenderer","color":"#ffd166"}]})"},
    {"Prefabs/Gizmos/gold_target", R"({"name":"gold_target","scale":[1.5,1.5,1.5]})"},
    {"Prefabs/Target/target_1",
     R"({"name":"target_1","tag":"Target",
         "components":[{"type":"Fracturable","shape":"disc","pieces":4}]})"},
    {"Prefabs/Target/target_2", R"({"name":"target_2","tag":"Target"})"},
    {"Prefabs/gunP/Tow_Cannon2_n", R"({"name":"cannon","position":[0,0.2,0]})"},
    {"Prefabs/gunP/Tow_Gauss3_n", R"({"name":"gauss"})"},
};

// The process id in the name keeps two test processes running at once from writing into, or
// deleting, each other's templates. The static fixes the path at the first call.
const fs::path& AssetRoot() {
  static const fs::path root =
      fs::temp_directory_path() / ("veltrap_stage_test_" + std::to_string(::getpid()));
  return root;
}

// --- the scene ---

/// Hands the clock to the stage flow as GameManager does, hosts the timed sequences, and breaks
/// the target on request as the fracturing kit's callback would.
class Driver : public engine::Behaviour {
 public:
  // Starts the sequence that plays a hit target. Its part up to the first wait runs within this
  // call, so the prepare notice has been posted when it returns.
  void ChunkDetach() { startSequence(GotoNext()); }
  /// Calls of the fracturing kit's callback "ChunkDetach".
  int detaches = 0;

 protected:
  // Answers the message by counting alone and does not start GotoNext, so a broken target leaves
  // the stage flow where it is. Other messages return false as not handled.
  bool receiveMessage(std::string_view method, const std::any&) override {
    if (method != "ChunkDetach") return false;
    ++detaches;
    return true;
  }
  // The clock runs in seconds but the stage flow takes whole milliseconds, so both the time and
  // the frame length are converted here.
  void onUpdate(float) override {
    const engine::Clock& clock = scene().clock();
    StrategyManager::GetInstance().OnFrameUpdate(
        game::ToWholeMilliseconds(static_cast<float>(clock.time)),
        game::ToWholeMilliseconds(clock.deltaTime));
  }
  void onFixedUpdate(float step) override {
    StrategyManager::GetInstance().OnFixedUpdate(
        game::ToWholeMilliseconds(static_cast<float>(scene().clock().fixedTime)),
        game::ToWholeMilliseconds(step));
  }

 private:
  static engine::Sequence GotoNext() {
    // The kind of level is read before the prepare notice, which can put a new strategy in place,
    // and the same value goes out with the hit notice a second later.
    const int type = game::NumberOf(StrategyManager::GetInstance().GetCurFunctionType());
    game::NoticeDispatcher::GetInstance().Notify(
        type == 1 ? NoticeConfig::NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP
                  : NoticeConfig::NOTICE_PREPARE_NEXT_LEVEL_AND_STEP);
    // Tests step around this wait: Run(1.02f) after ChunkDetach is just long enough for the hit
    // notice to have been posted.
    co_await engine::waitSeconds(1.0f);
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_HIT_THE_TARGET, type);
  }
};

/// Catches the data of one notice.
struct Catcher {
  std::vector<std::any> got;
  // Stores a copy of the data, so a test can look at it after the notice has been handled. The
  // notice id is ignored.
  void On(int, const std::any& data) { got.push_back(data); }
};

/// The angle between two rotations, degrees (precise for small angles, unlike acos of the dot).
float Degrees(glm::quat a, glm::quat b) {
  // The product is the rotation that leads from a to b, and its vector part has the length
  // sin(angle / 2). For 25 degrees that is sin(12.5°), about 0.216, and twice the arcsine gives 25
  // back. Taking the length makes q and -q, which are the same rotation, compare as equal.
  const glm::quat d = glm::conjugate(a) * b;
  // Rounding can push the length slightly above 1, where asin would return NaN; the min prevents
  // that.
  return glm::degrees(2.0f * std::asin(std::min(1.0f, glm::length(glm::vec3(d.x, d.y, d.z)))));
}
glm::quat AboutX(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}
void ExpectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what = "") {
  EXPECT_LT(glm::distance(actual, expected), 1e-4f)
      << what << " is (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

class Stage : public ::testing::Test {
 protected:
  // Runs once per test suite, and the parameterised classes are suites of their own. Each suite
  // therefore writes the templates again after the one before it removed the directory. The
  // component types are registered before any template that names them is loaded.
  static void SetUpTestSuite() {
    engine::registerRenderComponents();
    engine::registerFractureComponents();
    for (const auto& [path, text] : kTemplates) {
      // The file name is the template path plus the ending ".object.json", so a load of
      // "Prefabs/Obstacle/cube" finds this file under the asset root.
      const fs::path file = AssetRoot() / (std::string(path) + ".object.json");
      fs::create_directories(file.parent_path());
      std::ofstream(file) << text;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(AssetRoot()); }

  // Builds the world in order of dependence: resources with their loaders, the scene, then the
  // GameContext pointers through which the game code reaches them. Everything here is new for each
  // test, while the managers are shared and are put back by TearDown.
  void SetUp() override {
    game::ConnectGameLayers();
    resources = std::make_unique<engine::Resources>(AssetRoot().string());
    engine::registerTemplates(*resources);
    engine::registerAudio(*resources);
    scene = std::make_unique<engine::Scene>();
    game::GameContext::scene = scene.get();
    game::GameContext::resources = resources.get();
    game::GameContext::store = &store;
    // Loads are pumped in the input phase of a tick, so flow tests run a few frames, such as
    // Run(0.1f), before they look for a new target or gun model.
    scene->addSystem(engine::Phase::Input, [this](float) { resources->pump(); });
    // The names matter: the stage flow reports missing objects as 'Gun' and 'Target', and the
    // fracture callback is addressed to "GameManager".
    gun = &scene->createObject("Gun");
    gunObj = &scene->createObject("gunObj", gun);
    target = &scene->createObject("Target");
    driver = &scene->createObject("GameManager").addComponent<Driver>();
    // Game code starts its timed sequences on this host, so they advance with the scene's ticks
    // and end with the scene.
    game::GameContext::sequenceHost = driver;
    game::NoticeDispatcher::GetInstance().SetObserver(
        [this](int id, int tag) { posted.emplace_back(id, tag); });
    game::UIManager::SetObserver([this](int id, UILayer layer) { opened.emplace_back(id, layer); });
    // Keeps warnings alone; a test that wants errors puts in a sink of its own.
    engine::log::setSink([this](engine::log::Severity s, std::string_view line) {
      if (s == engine::log::Severity::Warning) warnings.emplace_back(line);
    });
    // The saved date and the player's today are the same fixed day, independent of the machine's
    // clock.
    store.setString("date", "2026:01:01");
    PlayerInfoManager::SetToday("2026:01:01");
  }

  void TearDown() override {
    // The sink refers to this fixture, so it is taken out before anything is torn down.
    engine::log::setSink({});
    // The scene goes first: its sequences refer to the shared managers.
    scene.reset();
    game::ResetSharedState();
  }

  // Replaces all four documents, so a test may call it again, as Build does. A failed assertion
  // leaves this function but not the calling test, which then goes on with a failure recorded.
  void Configure(const Levels& levels, const Levels& goldLevels = {}) {
    auto& data = game::GameDataManager::GetInstance();
    ASSERT_TRUE(data.ReadDocument(Doc::Obstacle, "Config/obstacle", kObstacles));
    ASSERT_TRUE(data.ReadDocument(Doc::Target, "Config/target", kTargets));
    ASSERT_TRUE(data.ReadDocument(Doc::Level, "Config/level", LevelDocument(levels)));
    ASSERT_TRUE(data.ReadDocument(Doc::GoldLevel, "Config/goldlevel", LevelDocument(goldLevels)));
  }

  /// Starts the stage flow on a record saved at `level`, `step`, and lets the configuration
  /// arrive.
  void Start(int level, int step) {
    // The record has to be in the store before ReadDataFromCache, and the configuration read in
    // before the last notice, because that notice makes the flow build the saved level and step.
    store.setInt("level", level);
    store.setInt("step", step);
    player().ReadDataFromCache();
    flow().OnInit();
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE);
  }

  /// Frames of 20 ms, one physics step each, for about `seconds`.
  void Run(float seconds) {
    // Rounds instead of cutting off, since the division in floats can land just below a whole
    // number: 0.48 s must give 24 frames and not 23.
    const int frames = static_cast<int>(std::lround(seconds / 0.02f));
    for (int i = 0; i < frames; ++i) scene->tick(0.02f);
  }
  /// Runs until the gun has arrived at its step.
  void Arrive() {
    // A travel takes 30 frames, so the limit of 100 leaves ample room and turns a gun that never
    // arrives into a failure instead of an endless loop.
    for (int i = 0; i < 100 && flow().isMovingGun(); ++i) scene->tick(0.02f);
    ASSERT_FALSE(flow().isMovingGun());
  }

  static StrategyManager& flow() { return StrategyManager::GetInstance(); }
  static PlayerInfoManager& player() { return PlayerInfoManager::GetInstance(); }
  static StrategyFactory& working() {
    // The cast gives null both when there is no current strategy and when it is of another class.
    // The exception then fails the test with a message, where a null reference would crash the
    // whole run.
    auto* s = dynamic_cast<StrategyFactory*>(flow().GetCurWorkingStrategy());
    if (!s) throw std::runtime_error("no working pattern");
    return *s;
  }
  // Counts what was posted since SetUp or since the test last cleared the list.
  int Count(int id) const {
    return static_cast<int>(
        std::count_if(posted.begin(), posted.end(), [id](auto& p) { return p.first == id; }));
  }
  /// The obstacle root of `step` (roots made together share the name of the step asked for).
  static engine::Object* Root(int step) { return flow().GetObstacleRootByStep(step); }
  /// The target standing under the target root (the last child; one being replaced may linger
  /// until the end of its frame).
  engine::Object* CurrentTarget() const {
    // New targets are appended, so the last child is the latest one. Returns null while the first
    // target is still loading or after a type that puts up nothing.
    return target->childCount() ? target->child(target->childCount() - 1) : nullptr;
  }

  /// A pattern of `type` built on its own (outside the stage flow) for step 1 of `level`.
  std::unique_ptr<StrategyFactory> Build(int type, std::vector<int> obstacles, int level = 1) {
    // The document holds this one level with one step, so the pattern can find nothing but the
    // obstacles given. The level matters because the cruise speed is derived from it.
    Configure({{level, {{type, std::move(obstacles)}}}});
    player().Level(level);
    player().Step(1);
    // The pattern gets the shared manager but is not added to its list of strategies. The test
    // owns it and has to call OnFrameUpdate itself.
    std::unique_ptr<StrategyBase> made = game::ObjFactory::GetStrategy(type, flow());
    made->OnInit(level, 1);
    // Ownership moves from the base pointer to the derived one. The unchecked cast requires that
    // GetStrategy returns a StrategyFactory for the type asked for.
    return std::unique_ptr<StrategyFactory>(static_cast<StrategyFactory*>(made.release()));
  }

  std::unique_ptr<engine::Resources> resources;
  std::unique_ptr<engine::Scene> scene;
  engine::MemoryStore store;
  // The scene owns the objects behind these four pointers, so they must not be used after the
  // scene is reset or the object is destroyed.
  engine::Object* gun = nullptr;
  engine::Object* gunObj = nullptr;
  engine::Object* target = nullptr;
  Driver* driver = nullptr;
  // Notices as (id, tag) in the order of posting. Tests clear the list when they want to count
  // from a certain moment.
  std::vector<std::pair<int, int>> posted;
  std::vector<std::pair<int, UILayer>> opened;
  std::vector<std::string> warnings;
};

// ================================ obstacle patterns ================================

struct SlotSpec {
  // Relative to the step's obstacle root.
  glm::vec3 position;
  // The expected getMoveDis, the length of a leg.
  float length;
  /// At level 1, where S is 4.
  float speed;
  // The name of the template the slot must show, which tells which entry of the obstacle list it
  // was built from.
  const char* entry;
  bool moveRight = true;
  bool moveDown = true;
  // Seconds the obstacle waits before it sets out; 0.1 is what most rows of the table expect.
  float stopTime = 0.1f;
};
struct PatternCase {
  int type;
  std::vector<SlotSpec> slots;
};

class PatternTable : public Stage, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternTable, BuildsEachSlotAtItsStartWithItsLegSpeedEntryAndFlags) {
  const PatternCase& c = GetParam();
  // The three entries have different names, cube, pillar and bar, so the name found in a slot
  // shows which entry it took. Type 19, for example, uses the first entry for two slots.
  auto pattern = Build(c.type, {1, 2, 3});
  EXPECT_TRUE(pattern->IsWorking());
  // Goes through every possible slot and not just the expected ones, so a pattern that builds one
  // obstacle too many fails as well.
  for (int i = 0; i < StrategyFactory::MAX_OBSTACLE_NUM; ++i) {
    game::MoveObject* m = pattern->slot(i);
    if (static_cast<std::size_t>(i) >= c.slots.size()) {
      EXPECT_EQ(m, nullptr) << "slot " << i;
      continue;
    }
    const SlotSpec& s = c.slots[static_cast<std::size_t>(i)];
    ASSERT_NE(m, nullptr) << "slot " << i;
    ASSERT_NE(m->getObj(), nullptr);
    EXPECT_EQ(m->getObj()->parent(), Root(1)) << "slot " << i;
    ExpectNear(m->getObj()->localPosition(), s.position, "slot " + std::to_string(i));
    EXPECT_FLOAT_EQ(m->getMoveDis(), s.length) << "slot " << i;
    EXPECT_FLOAT_EQ(m->getSpeed(), s.speed) << "slot " << i;
    EXPECT_EQ(m->getObj()->name(), s.entry) << "slot " << i;
    EXPECT_EQ(m->getMoveRight(), s.moveRight) << "slot " << i;
    EXPECT_EQ(m->getMoveDown(), s.moveDown) << "slot " << i;
    EXPECT_FLOAT_EQ(m->getStopTime(), s.stopTime) << "slot " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTable,
    ::testing::Values(
        PatternCase{1, {{{0, 0, -1.5f}, 3, 4, "cube"}}},
        PatternCase{4, {{{0, 1.5f, 1.5f}, 3, 4, "cube"}}},
        PatternCase{6, {{{1, 0, -1.5f}, 3, 4, "cube"}, {{-1, 0, 1.5f}, 3, 4, "pillar", false}}},
        PatternCase{7, {{{-1, 0, -0.5f}, 3, 3.5f, "cube"}, {{1, 0, -0.5f}, 3, 5, "pillar"}}},
        PatternCase{
            8,
            {{{-2, 1.5f, 1.5f}, 3, 4, "cube"}, {{2, -1.5f, -1.5f}, 3, 4, "pillar", true, false}}},
        PatternCase{10, {{{0, 0, -1.5f}, 1.5f, 4, "cube"}, {{0, 0, 0}, 1.5f, 4, "pillar"}}},
        PatternCase{15,
                    {{{0, 0, -1.5f}, 3, 3.5f, "cube"},
                     {{1, 0, -1.5f}, 3, 5, "pillar"},
                     {{-1, 1.5f, 0}, 3, 4, "bar"}}},
        PatternCase{
            16, {{{0, 0, -1.5f}, 5, 5, "cube"}, {{0, 0, -1.5f}, 5, 5, "pillar", true, true, 0.4f}}},
        PatternCase{19,
                    {{{0, 1.5f, -1.5f}, 3, 4.5f, "cube"},
                     {{-1, 1.5f, 1.5f}, 3, 3.5f, "cube"},
                     {{1, -1.5f, -1.5f}, 3, 4, "pillar", true, false}}},
        PatternCase{20,
                    {{{0, 1.5f, -1.5f}, 3, 4.5f, "cube"},
                     {{0, -1.5f, 1.5f}, 3, 4.5f, "cube", true, false},
                     {{-1, 1.5f, 1.5f}, 3, 3.5f, "cube"},
                     {{1, -1.5f, -1.5f}, 3, 4, "pillar", true, false}}},
        PatternCase{23,
                    {{{0, 0, -1.5f}, 5, 5, "cube"},
                     {{0, 0, -1.5f}, 5, 5, "pillar", true, true, 0.4f},
                     {{0, 0, -1.5f}, 5, 5, "pillar", true, true, 0.8f},
                     {{0, 0, -1.5f}, 5, 5, "pillar", true, true, 1.2f},
                     {{0, 0, -1.5f}, 5, 5, "pillar", true, true, 1.6f}}},
        PatternCase{
            53,
            {{{0, 0.5f, -0.5f}, 1, 3, "cube"}, {{-1, -0.5f, 0.5f}, 1, 3, "pillar", true, false}}},
        PatternCase{54,
                    {{{0, 0.5f, 0.5f}, 1, 3, "cube"},
                     {{-0.8f, -0.5f, -0.5f}, 1, 3, "pillar", true, false},
                     {{-1.6f, 0.5f, -0.5f}, 1, 3, "cube"},
                     {{-2.2f, -0.5f, 0.5f}, 1, 3, "pillar", true, false}}}),
    [](const auto& test) { return "Type" + std::to_string(test.param.type); });

TEST_F(Stage, TheCruiseSpeedRisesWithTheLevel) {
  // The levels sit on both sides of the borders between bands of ten. The expected speeds fit 4 +
  // (level − 1) / 10 in whole numbers: level 20 gives 4 + 1 = 5 and level 21 gives 4 + 2 = 6.
  const std::pair<int, int> cases[] = {{10, 4}, {11, 5}, {20, 5}, {21, 6},
                                       {31, 7}, {40, 7}, {41, 8}};
  for (auto [level, speed] : cases) {
    auto pattern = Build(1, {1}, level);
    EXPECT_EQ(pattern->MoveSpeed(), speed) << level;
    EXPECT_FLOAT_EQ(pattern->slot(0)->getSpeed(), static_cast<float>(speed)) << level;
  }
}

TEST_F(Stage, TheGamePaintsEveryObstacleInTheObstacleColourAndLeavesTheCoinGold) {
  Configure({{1, {{1, {1}}}}});
  const glm::vec4 obstacle(169 / 255.0f, 120 / 255.0f, 92 / 255.0f, 1);
  struct Case {
    int type;
    glm::vec4 root;
    /// The first child's colour, when it has one.
    std::optional<glm::vec4> child;
  };
  // Type 8 is the painted template: its white root must take the obstacle colour while its red
  // child stays red. The coin has a colour of its own, #ffd166, and must keep it.
  const Case cases[] = {
      {8, obstacle, glm::vec4(1, 0, 0, 1)},
      {game::SystemConfig::OBSTACLE_TYPE_GOLD, glm::vec4(1, 0xd1 / 255.0f, 0x66 / 255.0f, 1), {}},
  };
  for (const Case& c : cases) {
    engine::Object* made = game::ResManager::GetObstacleSceneObject(c.type);
    ASSERT_NE(made, nullptr) << c.type;
    auto color = [](const engine::Object& o) {
      return o.getComponent<engine::MeshRenderer>()->sharedMaterial()->color();
    };
    EXPECT_LT(glm::distance(color(*made), c.root), 1e-3f) << c.type;
    if (c.child) {
      EXPECT_LT(glm::distance(color(*made->child(0)), *c.child), 1e-3f)
          << "its children keep theirs";
    }
  }
  // Copies of one template paint a material of their own, not the template's.
  const auto templated = resources->load<engine::Template>("Prefabs/Obstacle/painted");
  // The template's root is still white after a copy was painted. Painting through the shared
  // material would have coloured the template, and with it every later copy.
  ASSERT_TRUE(templated);
  EXPECT_EQ(templated->root().getComponent<engine::MeshRenderer>()->sharedMaterial()->color(),
            glm::vec4(1));
}

TEST_F(Stage, ATypeWithoutAPatternBuildsNothingAndStillWorks) {
  // The list mixes zero, a negative number and gaps between the types that do have a pattern.
  for (int type : {0, 27, 30, 50, 56, -3}) {
    auto pattern = Build(type, {1, 2});
    EXPECT_TRUE(pattern->IsWorking()) << type;
    EXPECT_TRUE(pattern->getAllObstacles()->empty()) << type;
    // A frame on a pattern without obstacles has to pass over the empty slots.
    pattern->OnFrameUpdate(0, 16);
  }
}

TEST_F(Stage, PendulumsHangFromPivotsOfTheirOwnAndStartOneAfterAnother) {
  auto pattern = Build(25, {1, 2});
  engine::Object* root = Root(1);
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < 2; ++i) {
    game::MoveObject* m = pattern->slot(i);
    ASSERT_NE(m, nullptr);
    // Each bob has a parent of its own, and getWho gives that pivot, which stands 2.5 above the
    // step's root.
    engine::Object* pivot = m->getWho();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->parent(), root);
    EXPECT_EQ(pivot->localPosition(), glm::vec3(0, 2.5f, 0));
    EXPECT_NE(pivot->getComponent<engine::SphereCollider>(), nullptr);
    // The pivot carries a collider, so the empty tag is what sets it apart from the objects tagged
    // "Obstacle".
    EXPECT_EQ(pivot->tag(), "");
    EXPECT_EQ(m->getObj()->parent(), pivot);
    // Compares world positions, because the bob is a child of the pivot and not of the root. Bob i
    // rests level with the root and i units along −x.
    ExpectNear(m->getObj()->position(), root->position() + glm::vec3(-i, 0, 0), "bob");
  }
  EXPECT_NE(pattern->slot(0)->getWho(), pattern->slot(1)->getWho());
  // The second pendulum differs in speed, turn and stop time; its 0.3 s against 0 makes it start
  // later.
  EXPECT_FLOAT_EQ(pattern->slot(0)->getSpeed(), 4.0f);
  EXPECT_FLOAT_EQ(pattern->slot(0)->getStopTime(), 0.0f);
  EXPECT_FLOAT_EQ(pattern->slot(0)->getRotate(), 2.0f);
  EXPECT_FLOAT_EQ(pattern->slot(1)->getSpeed(), 3.5f);
  EXPECT_FLOAT_EQ(pattern->slot(1)->getStopTime(), 0.3f);
  EXPECT_FLOAT_EQ(pattern->slot(1)->getRotate(), 2.5f);
  EXPECT_EQ(pattern->slot(2), nullptr);
}

TEST_F(Stage, CoinRowsHoldOneToThreeCoinsOfTheFirstEntryEachAFewHundredthsLater) {
  // The place of the first coin for each type; the following coins stand one unit further along
  // −x.
  const std::pair<int, glm::vec3> rows[] = {{51, {0, 0, -1}}, {55, {0, 0.5f, 0}}};
  for (auto [type, first] : rows) {
    std::set<int> sizes;
    // The number of coins is random. If the three sizes were equally likely, 40 builds would miss
    // one of them about three times in ten million runs.
    for (int run = 0; run < 40; ++run) {
      // The second entry is a cube, so finding "coin" in every filled slot shows that the row is
      // made from the first entry alone.
      auto pattern = Build(type, {100, 1});
      const int n = pattern->GoldNum();
      sizes.insert(n);
      for (int i = 0; i < StrategyFactory::MAX_OBSTACLE_NUM; ++i) {
        game::MoveObject* m = pattern->slot(i);
        if (i >= n) {
          EXPECT_EQ(m, nullptr);
          continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getObj()->name(), "coin");
        ExpectNear(m->getObj()->localPosition(), first + glm::vec3(-i, 0, 0), "coin");
        // Coin 0 starts at once, coin 1 after 0.02 s and coin 2 after 0.04 s.
        EXPECT_FLOAT_EQ(m->getStopTime(), 0.02f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(m->getMoveDis(), type == 51 ? 2.0f : 1.0f);
      }
    }
    EXPECT_EQ(sizes, (std::set<int>{1, 2, 3})) << type;
  }
}

TEST_F(Stage, SpinnersArePlacedByTheSizeOfTheirMeshAndSomeAreTilted) {
  struct Case {
    int type;
    std::vector<int> obstacles;
    std::vector<float> z;
    float tilt;
  };
  // The cube measures w 1, height 3; the bar height 2.
  const Case cases[] = {
      {11, {1, 1}, {-1.3f, 1.3f}, 0},  {12, {1}, {-1.2f}, 0},
      {13, {1, 1}, {-1.5f, 1.5f}, 0},  {14, {1, 5}, {-1.4f, 0.4f}, 0},
      {14, {1, 3}, {-1.4f, 0.9f}, 25}, {14, {1, 7}, {-1.4f, 0.9f}, 36},
  };
  for (const Case& c : cases) {
    auto pattern = Build(c.type, c.obstacles);
    for (std::size_t i = 0; i < c.z.size(); ++i) {
      engine::Object* obj = pattern->slot(static_cast<int>(i))->getObj();
      ExpectNear(obj->localPosition(), glm::vec3(0, 0, c.z[i]),
                 "type " + std::to_string(c.type) + " slot " + std::to_string(i));
    }
    // The tilt belongs to the last of two spinners; a lone spinner is compared with no rotation.
    EXPECT_LT(Degrees(pattern->slot(static_cast<int>(c.z.size()) - 1)->getObj()->localRotation(),
                      AboutX(c.z.size() == 2 ? c.tilt : 0)),
              0.01f)
        << c.type;
  }
}

TEST_F(Stage, AStepThatCannotGiveEveryObstacleBuildsTheRestAndWarnsForEachLeftOut) {
  struct Case {
    std::vector<int> obstacles;
    std::vector<bool> built;
  };
  // Type 6 wants two obstacles. The cases are a list that is too short, one entry without a
  // template, two such entries, and an empty list.
  const Case cases[] = {{{1}, {true, false}},
                        {{1, 42}, {true, false}},
                        {{42, 42}, {false, false}},
                        {{}, {false, false}}};
  for (const Case& c : cases) {
    warnings.clear();
    auto pattern = Build(6, c.obstacles);
    int skipped = 0;
    for (std::size_t i = 0; i < c.built.size(); ++i) {
      EXPECT_EQ(pattern->slot(static_cast<int>(i)) != nullptr, c.built[i]) << i;
      skipped += c.built[i] ? 0 : 1;
    }
    // Other warnings may be logged during the build, so just those about a slot left empty are
    // counted, one for each slot not built.
    const auto said = std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.find("is left empty") != std::string::npos;
    });
    EXPECT_EQ(said, skipped);
    EXPECT_TRUE(pattern->IsWorking());
    // 200 frames carry the obstacles that were built well into their motion while the other slots
    // stay null.
    for (int f = 0; f < 200; ++f) pattern->OnFrameUpdate(0, 20);
  }
}

TEST_F(Stage, APausedPatternFreezesItsStopTimesAndItsCoinsUntilResumed) {
  auto pendulums = Build(25, {1, 2});
  // No tick runs in this test, so the frame length the patterns read from the scene clock is set
  // by hand.
  scene->clock().deltaTime = 0.02f;
  auto coins = Build(51, {100});
  pendulums->OnFrameUpdate(0, 20);
  coins->OnFrameUpdate(0, 20);
  // Read after one running frame, so the second pendulum is in the middle of its 0.3 s wait and
  // the coin is already on its way. A pause must hold both values exactly.
  const float wait = pendulums->slot(1)->getStopTime();
  const glm::vec3 coin = coins->slot(0)->getObj()->position();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PAUSE_OBSTACLE);
  for (int f = 0; f < 10; ++f) {
    pendulums->OnFrameUpdate(0, 20);
    coins->OnFrameUpdate(0, 20);
  }
  EXPECT_FLOAT_EQ(pendulums->slot(1)->getStopTime(), wait);
  EXPECT_EQ(coins->slot(0)->getObj()->position(), coin);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_RESUME_OBSTACLE);
  // One frame is enough to show that both go on after the resume, the wait shrinking and the coin
  // moving.
  pendulums->OnFrameUpdate(0, 20);
  coins->OnFrameUpdate(0, 20);
  EXPECT_LT(pendulums->slot(1)->getStopTime(), wait);
  EXPECT_NE(coins->slot(0)->getObj()->position(), coin);
}

TEST_F(Stage, TheFourLegLoopRunsATrainRoundOneRectangleEachCarLeavingOnItsStopTime) {
  auto pattern = Build(16, {1, 2});
  // One frame a motion step, so that the cars' paths can be compared frame by frame.
  scene->clock().deltaTime = game::MoveObject::STEP_SECONDS;
  std::vector<glm::vec3> path[2];
  std::vector<int> phases;
  for (int f = 0; f < 600; ++f) {
    pattern->OnFrameUpdate(0, 20);
    for (int i = 0; i < 2; ++i) path[i].push_back(pattern->slot(i)->getObj()->localPosition());
    // Records a phase just when it changes, so the list shows the order of the legs and not their
    // durations.
    if (phases.empty() || phases.back() != pattern->slot(0)->MoveStep())
      phases.push_back(pattern->slot(0)->MoveStep());
  }
  // The index of the first frame in which car i has left its start, or −1 if it never moved.
  auto firstMove = [&](int i) {
    for (std::size_t f = 0; f < path[i].size(); ++f)
      if (path[i][f] != glm::vec3(0, 0, -1.5f)) return static_cast<int>(f);
    return -1;
  };
  // 0.1 s and 0.4 s of 60 Hz frames.
  EXPECT_NEAR(firstMove(0), 6, 1);
  EXPECT_NEAR(firstMove(1), 24, 1);
  // About 24 − 6 = 18 frames. It is measured and not assumed, because either start may be a frame
  // off.
  const int lag = firstMove(1) - firstMove(0);
  // Compares exactly, without a tolerance: the second car repeats the steps of the first, later by
  // the lag, so any drift between the cars is a failure.
  for (std::size_t f = 0; f + static_cast<std::size_t>(lag) < path[1].size(); ++f)
    ASSERT_EQ(path[1][f + static_cast<std::size_t>(lag)], path[0][f]) << "frame " << f;
  // The bounds start inside out, so the first point replaces both. They must come out as a
  // rectangle of about 2.9 by 2.9 in x and z, flat in y.
  glm::vec3 low(1e9f), high(-1e9f);
  for (const glm::vec3& p : path[0]) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  EXPECT_NEAR(low.x, 0.0f, 0.2f);
  EXPECT_NEAR(high.x, 2.9f, 0.2f);
  EXPECT_NEAR(low.z, -1.5f, 1e-4f);
  EXPECT_NEAR(high.z, 1.4f, 0.1f);
  EXPECT_LT(high.z, 1.5f + 0.1f);
  EXPECT_EQ(low.y, 0.0f);
  EXPECT_EQ(high.y, 0.0f);
  ASSERT_GE(phases.size(), 6u);
  // After leg 3 comes leg 0 again, so six entries show one full round and the start of the next.
  EXPECT_EQ(std::vector<int>(phases.begin(), phases.begin() + 6),
            (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST_F(Stage, ASlidingSpinnerTurnsInEveryStepAlsoWhileItsLegTurns) {
  auto pattern = Build(17, {1});
  scene->clock().deltaTime = game::MoveObject::STEP_SECONDS;
  engine::Object* obj = pattern->slot(0)->getObj();
  // Makes sure the obstacle reversed within the 120 frames; without a reversal the rotation check
  // would say nothing about the frames in which a leg turns.
  bool turned = false;
  for (int f = 1; f <= 120; ++f) {
    const bool right = pattern->slot(0)->getMoveRight();
    pattern->OnFrameUpdate(0, 20);
    turned = turned || right != pattern->slot(0)->getMoveRight();
  }
  EXPECT_TRUE(turned);
  // At −2 degrees a step, 120 steps make −240, which is the same rotation as +120. A single step
  // without a turn would be 2 degrees off, far above the limit.
  EXPECT_LT(Degrees(obj->localRotation(), AboutX(-2.0f * 120)), 0.01f);
}

TEST_F(Stage, DestroyingAPatternRemovesItsObstaclesAndEmptiesItsSlots) {
  auto pattern = Build(25, {1, 2});
  const auto* listed = pattern->getAllObstacles();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].get(), pattern->slot(0)->getObj());
  EXPECT_EQ((*listed)[1].get(), pattern->slot(1)->getObj());
  // Handles turn false once their object is gone, so they can still be asked after the
  // destruction, unlike raw pointers.
  const engine::Handle<engine::Object> bob = (*listed)[0];
  const engine::Handle<engine::Object> pivot = pattern->slot(0)->getWho();
  pattern->OnDestroy();
  EXPECT_EQ(pattern->slot(0), nullptr);
  EXPECT_TRUE(pattern->getAllObstacles()->empty());
  // The pattern lets go of its slots at once, but the objects themselves are gone only after a
  // tick.
  scene->tick(0.02f);
  EXPECT_FALSE(bob);
  EXPECT_FALSE(pivot);
}

// ============================ the same game at every rate ============================

/// Where every obstacle of a pattern, and every pendulum's pivot, stands: world positions and
/// rotations in slot order.
struct Poses {
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
};
// Adds each obstacle and, directly after it, its pivot if there is one. Two patterns of the same
// make-up therefore give lists that can be compared index by index.
Poses PosesOf(const StrategyFactory& pattern) {
  Poses poses;
  for (int i = 0; i < StrategyFactory::MAX_OBSTACLE_NUM; ++i) {
    const game::MoveObject* m = pattern.slot(i);
    if (!m) continue;
    for (const engine::Object* obj : {m->getObj(), m->getWho()}) {
      if (!obj) continue;
      poses.positions.push_back(obj->position());
      poses.rotations.push_back(obj->rotation());
    }
  }
  return poses;
}

struct RateCase {
  int type;
  std::vector<int> obstacles;
  int level;
  int hertz;
};

class EveryRate : public Stage, public ::testing::WithParamInterface<RateCase> {
 protected:
  /// The poses of a fresh pattern after one second of frames at `hertz`.
  Poses AfterOneSecond(const RateCase& c, int hertz) {
    // Coin patterns pick their number at random. The same seed before each build gives both runs
    // the same row; otherwise the lists could differ in length.
    game::Utils::SeedRandom(7);
    auto pattern = Build(c.type, c.obstacles, c.level);
    const float frame = 1.0f / static_cast<float>(hertz);
    scene->clock().deltaTime = frame;
    // The millisecond arguments are 0, so the motion has to come from the scene clock's deltaTime.
    // As many frames as the rate, each 1 / rate long, make one second.
    for (int f = 0; f < hertz; ++f) pattern->OnFrameUpdate(0, 0);
    return PosesOf(*pattern);
  }
};

TEST_P(EveryRate, AfterOneSecondEveryObstacleStandsWhereItStandsAt60Hz) {
  const RateCase& c = GetParam();
  const Poses expected = AfterOneSecond(c, 60);
  const Poses actual = AfterOneSecond(c, c.hertz);
  // The loop indexes both lists together, so a difference in length has to end the test here. The
  // next check keeps an empty pattern from passing without a comparison.
  ASSERT_EQ(actual.positions.size(), expected.positions.size());
  ASSERT_FALSE(expected.positions.empty());
  for (std::size_t i = 0; i < expected.positions.size(); ++i) {
    EXPECT_LT(glm::distance(actual.positions[i], expected.positions[i]), 1e-3f)
        << "object " << i << " is " << glm::distance(actual.positions[i], expected.positions[i])
        << " units away";
    EXPECT_LT(Degrees(actual.rotations[i], expected.rotations[i]), 0.01f)
        << "object " << i << " is turned " << Degrees(actual.rotations[i], expected.rotations[i])
        << " degrees away";
  }
}

TEST_F(Stage, AFasterScreenShowsTheObstaclesPartWayBetweenTwoSteps) {
  auto sixty = Build(1, {1});
  scene->clock().deltaTime = game::MoveObject::STEP_SECONDS;
  // steps[k] is the place after k motion steps, with the start at index 0, so 30 frames leave 31
  // entries.
  std::vector<glm::vec3> steps{sixty->slot(0)->getObj()->localPosition()};
  for (int f = 0; f < 30; ++f) {
    sixty->OnFrameUpdate(0, 0);
    steps.push_back(sixty->slot(0)->getObj()->localPosition());
  }
  // Ends the first pattern before a second one is built in the same scene.
  sixty.reset();
  auto faster = Build(1, {1});
  scene->clock().deltaTime = game::MoveObject::STEP_SECONDS / 2;
  for (std::size_t f = 1; f <= 60; ++f) {
    faster->OnFrameUpdate(0, 0);
    const glm::vec3 shown = faster->slot(0)->getObj()->localPosition();
    // Two frames make one step. Frame 4 must stand on steps[2], and frame 5 half way between
    // steps[2] and steps[3]. The last frame, 60, reads steps[30], the end of the list.
    const glm::vec3 expected = f % 2 == 0 ? steps[f / 2] : (steps[f / 2] + steps[f / 2 + 1]) * 0.5f;
    ASSERT_LT(glm::distance(shown, expected), 1e-5f) << "frame " << f;
  }
}

std::vector<RateCase> RateCases() {
  // Sliders, a diagonal, spinners, a sliding spinner, the four-leg loop, pendulums and coin
  // diagonals, slow and fast.
  const RateCase patterns[] = {{1, {1}, 1, 0},     {9, {1, 2}, 30, 0},  {3, {1}, 45, 0},
                               {5, {1}, 1, 0},     {14, {1, 3}, 20, 0}, {17, {1}, 30, 0},
                               {16, {1, 2}, 1, 0}, {25, {1, 2}, 1, 0},  {26, {1, 2, 3}, 30, 0},
                               {54, {100}, 1, 0}};
  std::vector<RateCase> cases;
  // The patterns above leave the rate at 0, and it is filled in here. Ten patterns at three rates
  // give 30 cases; 60 Hz is left out because it is the reference.
  for (const RateCase& p : patterns)
    for (int hertz : {30, 90, 120}) cases.push_back({p.type, p.obstacles, p.level, hertz});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PatternsAndRates, EveryRate, ::testing::ValuesIn(RateCases()),
                         [](const auto& test) {
                           return "Type" + std::to_string(test.param.type) + "Level" +
                                  std::to_string(test.param.level) + "At" +
                                  std::to_string(test.param.hertz) + "Hz";
                         });

// ================================ stage flow ================================

TEST_F(Stage, StartingOnASavedStep3TheGunSetsOutFromWhereStep2LeftItAndStopsWhereStep3Would) {
  Configure({{1, {{1, {1}}, {1, {1}}, {1, {1}}}}});
  Start(1, 3);
  std::vector<engine::Object*> roots;
  // The step asked for gives its name to all the roots made with it, so the three are told apart
  // by order alone, and the working obstacle hangs under the last.
  for (std::size_t i = 0; i < scene->rootCount(); ++i)
    if (scene->root(i)->name().starts_with("Obstacle")) roots.push_back(scene->root(i));
  ASSERT_EQ(roots.size(), 3u);
  for (engine::Object* root : roots) {
    EXPECT_EQ(root->name(), "Obstacle3");
    EXPECT_EQ(root->position(), glm::vec3(5, 3, -5));
  }
  EXPECT_EQ(working().getAllObstacles()->front()->parent(), roots[2]);
  EXPECT_EQ(target->position(), glm::vec3(0, 3, -5));
  // Played from step 1, each travel stops 1/30 of its way short.
  const float onStep2 = 62 - 20 * 29.0f / 30;
  ExpectNear(gun->position(), glm::vec3(onStep2, 1, -5), "the gun at the start");
  EXPECT_FALSE(SystemConfig::canShoot);
  // A travel takes 30 frames: after 29 the gun still moves and shooting is locked, and the next
  // one ends both.
  for (int i = 0; i < 29; ++i) scene->tick(0.02f);
  EXPECT_TRUE(flow().isMovingGun());
  EXPECT_FALSE(SystemConfig::canShoot);
  scene->tick(0.02f);
  EXPECT_FALSE(flow().isMovingGun());
  EXPECT_TRUE(SystemConfig::canShoot);
  // The shortfall carries over: from 42.67 the way to 22 is 20.67, and 1/30 of it, about 0.69,
  // remains, so the gun stops at 22.69.
  const glm::vec3 onStep3(22 + (onStep2 - 22) / 30, 1, -5);
  ExpectNear(gun->position(), onStep3, "the gun");
  // The stand worked out without playing the steps has to match where the gun really stopped.
  ExpectNear(flow().GunStandOnStep(3, false), onStep3, "the worked-out stand");
}

TEST_F(Stage, AnEndedStrategyLingers300MillisecondsAndAClearedOneGoesInTheNextFrame) {
  // Pairs of frame length in milliseconds and the frame in which the strategy must be gone. At 16
  // ms, 18 frames make 288, still under 300, and the 19th makes 304.
  const std::pair<int, int> cases[] = {{16, 19}, {300, 1}, {100, 3}};
  Configure({{1, {{1, {1}}}}});
  Start(1, 1);
  for (auto [frame, frames] : cases) {
    // Puts a fresh strategy in place for each case, since the case before left the list empty.
    flow().Reset(1, 1);
    StrategyBase* strategy = flow().GetCurWorkingStrategy();
    const engine::Handle<engine::Object> obstacle = working().getAllObstacles()->front();
    strategy->OnEnd();
    // Runs one frame fewer than needed, so that the strategy is seen both just before and just
    // after its removal.
    for (int f = 1; f < frames; ++f) flow().OnFrameUpdate(0, frame);
    EXPECT_EQ(flow().strategies().size(), 1u) << frame;
    flow().OnFrameUpdate(0, frame);
    EXPECT_TRUE(flow().strategies().empty()) << frame;
    // A tick of zero length lets the destroyed objects go without moving time on.
    scene->tick(0.0f);
    EXPECT_FALSE(obstacle) << frame;
  }
  flow().Reset(1, 1);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES);
  // The kind of level can still be asked when no strategy is left, and it is then Normal.
  EXPECT_EQ(flow().GetCurFunctionType(), game::LevelKind::Normal);
  EXPECT_EQ(flow().GetCurWorkingStrategy(), nullptr);
  // Even a frame of 0 ms removes a cleared strategy, so it does not wait out the 300 ms of an
  // ended one.
  flow().OnFrameUpdate(0, 0);
  EXPECT_TRUE(flow().strategies().empty());
}

TEST_F(Stage, ClearingAStepMovesTheRecordAtHalfASecondAndTheGunAtOneSecond) {
  Configure({{1, {{1, {1}}, {2, {2}}, {1, {1}}}}});
  Start(1, 1);
  // Gives the first target time to load, since a handle to it is needed below.
  Run(0.1f);
  ASSERT_NE(CurrentTarget(), nullptr);
  StrategyBase* first = flow().GetCurWorkingStrategy();
  const int score = player().Score();
  const engine::Handle<engine::Object> oldTarget = CurrentTarget();
  driver->ChunkDetach();

  // 24 frames bring the time to 0.48 s after the hit, just before the half second, and nothing may
  // have changed yet.
  Run(0.48f);
  EXPECT_EQ(player().Score(), score);
  EXPECT_EQ(player().Step(), 1);
  EXPECT_TRUE(first->IsWorking());

  // Now at 0.52 s. The record, the obstacles and the target root have gone on to step 2, while the
  // flow's own step stays at 1 until the hit notice.
  Run(0.04f);
  EXPECT_EQ(player().Score(), score + player().BasicScore());
  EXPECT_EQ(player().Step(), 2);
  EXPECT_EQ(store.getInt("step"), 2);
  EXPECT_TRUE(first->IsEnded());
  EXPECT_EQ(working().StrategyType(), 2);
  EXPECT_EQ(working().getAllObstacles()->front()->parent(), Root(2));
  EXPECT_EQ(Root(2)->position(), glm::vec3(25, 3, -5));
  EXPECT_EQ(target->position(), glm::vec3(20, 3, -5));
  EXPECT_FALSE(SystemConfig::canShoot);
  EXPECT_EQ(flow().step(), 1) << "the stage flow moves on when the target notice comes";
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_TARGET), 0);

  // At 0.82 s the 300 ms since the strategy ended at half a second are over.
  Run(0.3f);
  EXPECT_EQ(flow().strategies().size(), 1u) << "the ended strategy lingered 300 ms";

  // At 1.02 s the hit notice has come, and it is this that sends the gun on its way.
  Run(0.2f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_TARGET), 1);
  EXPECT_EQ(flow().step(), 2);
  EXPECT_TRUE(flow().isMovingGun());
  EXPECT_TRUE(oldTarget) << "the broken target stays until the new one comes";

  // Half a second later the new target has replaced the broken one. It lies at 90 degrees until
  // the gun arrives.
  Run(0.52f);
  EXPECT_FALSE(oldTarget);
  ASSERT_NE(CurrentTarget(), nullptr);
  EXPECT_EQ(CurrentTarget()->name(), "target_1");
  EXPECT_NEAR(target->eulerAngles().z, 90.0f, 0.01f) << "the new target lies down";

  Arrive();
  EXPECT_TRUE(SystemConfig::canShoot);
  // From 62 towards 42 the gun stops 20 / 30 short, at 42.67.
  ExpectNear(gun->position(), glm::vec3(42 + 20.0f / 30, 1, -5), "the gun");
  Run(0.32f);
  EXPECT_LT(Degrees(target->localRotation(), glm::quat(1, 0, 0, 0)), 0.01f)
      << "the target stood up when the gun arrived";
}

struct LastStepCase {
  int level;
  int levels;
  // The screen expected at the end, or 0 when none may open.
  int ui;
};

class LastStep : public Stage, public ::testing::WithParamInterface<LastStepCase> {};

TEST_P(LastStep, ClearingTheLastStepKeepsItsObstaclesAndOpensTheLevelsEndScreen) {
  const LastStepCase& c = GetParam();
  Configure(Uniform(c.levels, {1, {1}}, 2));
  Start(c.level, 2);
  Arrive();
  // Kept to compare by identity: the last step must go on with the very same strategy and not with
  // an equal new one.
  StrategyBase* last = flow().GetCurWorkingStrategy();
  driver->ChunkDetach();
  // Runs past the half second at which an earlier step would have moved the record on and built
  // new obstacles.
  Run(0.52f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_SHOW_TOP_PROGRESS), 1);
  EXPECT_EQ(flow().GetCurWorkingStrategy(), last);
  EXPECT_EQ(flow().strategies().size(), 1u);
  Run(0.5f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_TARGET), 1);
  if (c.ui) {
    EXPECT_EQ(opened, (std::vector<std::pair<int, UILayer>>{{c.ui, UILayer::UI}}));
  } else {
    EXPECT_TRUE(opened.empty());
  }
  EXPECT_EQ(flow().step(), 2);
  EXPECT_EQ(player().Step(), 2);
  EXPECT_EQ(flow().GetCurWorkingStrategy(), last);
}

// The level counts pick the ending: level 2 of 3 has a successor, level 50 ends with the all-done
// screen although level 51 is configured, and level 3 of 3 has nothing after it and opens no
// screen.
INSTANTIATE_TEST_SUITE_P(Flow, LastStep,
                         ::testing::Values(LastStepCase{2, 3, UIConfig::UI_SUCCESS},
                                           LastStepCase{50, 51, UIConfig::UI_ALL_DONE},
                                           LastStepCase{3, 3, 0}),
                         [](const auto& test) {
                           return "Level" + std::to_string(test.param.level) + "Of" +
                                  std::to_string(test.param.levels);
                         });

TEST_F(Stage, HittingAnObstaclePausesItAndAsksForTheFailScreenOfTheStep) {
  const std::pair<int, int> cases[] = {{1, UIConfig::UI_FIRST_FAIL}, {2, UIConfig::UI_FAIL}};
  Configure({{1, {{1, {1}}, {1, {1}}}}});
  for (auto [step, ui] : cases) {
    // Both cases run in one test, so what the first one recorded has to go before the second
    // starts.
    opened.clear();
    posted.clear();
    Start(1, step);
    Arrive();
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_HIT_THE_OBSTACLE);
    EXPECT_EQ(Count(NoticeConfig::NOTICE_PAUSE_OBSTACLE), 1);
    EXPECT_FALSE(working().isMoving());
    EXPECT_EQ(opened, (std::vector<std::pair<int, UILayer>>{{ui, UILayer::UI}})) << step;
  }
}

TEST_F(Stage, ARevivedStepMovesOnFromWhereItStoppedWithTheSameTargetAndRecord) {
  Configure({{1, {{1, {1}}, {1, {1}}}}});
  Start(1, 2);
  Arrive();
  Run(0.2f);
  const engine::Handle<engine::Object> standing = CurrentTarget();
  engine::Object* obstacle = working().getAllObstacles()->front().get();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_HIT_THE_OBSTACLE);
  // Read after the notice, so it is the place where the obstacle was stopped.
  const glm::vec3 stopped = obstacle->position();
  Run(0.2f);
  EXPECT_EQ(obstacle->position(), stopped);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_RESUME_OBSTACLE);
  scene->tick(0.02f);
  EXPECT_NE(obstacle->position(), stopped);
  // The obstacle may be just one frame further on; a larger distance would mean it made up for the
  // time it was paused.
  EXPECT_LT(glm::distance(obstacle->position(), stopped), 0.2f);
  EXPECT_EQ(CurrentTarget(), standing.get());
  EXPECT_EQ(flow().step(), 2);
  EXPECT_EQ(player().Step(), 2);
  EXPECT_EQ(flow().strategies().size(), 1u);
}

TEST_F(Stage, SkippingRebuildsTheLevelAtStep1WithANewTargetAndTheGunAtItsOrigin) {
  Configure({{1, {{1, {1}}, {2, {2}}}}});
  Start(1, 2);
  Arrive();
  const engine::Handle<engine::Object> oldTarget = CurrentTarget();
  const engine::Handle<engine::Object> oldObstacle = working().getAllObstacles()->front();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_HIT_THE_OBSTACLE);
  // The notices of the start and of the hit are dropped, so the counts below belong to the skip
  // alone.
  posted.clear();
  // The old obstacles have to be cleared before the level is rebuilt; the reset puts the new
  // strategy in place, and the next frame removes the cleared one.
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_RESET_CURRENT_LEVEL);
  EXPECT_EQ(flow().step(), 1);
  EXPECT_EQ(store.getInt("step"), 1);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO), 2);
  // The gun is put at its origin without a travel, so shooting is open at once.
  EXPECT_TRUE(SystemConfig::canShoot);
  EXPECT_EQ(gun->position(), glm::vec3(62, 1, -5));
  EXPECT_EQ(target->position(), glm::vec3(40, 3, -5));
  EXPECT_EQ(working().StrategyType(), 1);
  scene->tick(0.02f);
  EXPECT_EQ(flow().strategies().size(), 1u);
  EXPECT_FALSE(oldObstacle);
  Run(0.1f);
  EXPECT_FALSE(oldTarget);
  ASSERT_NE(CurrentTarget(), nullptr);
  EXPECT_EQ(CurrentTarget()->localPosition(), glm::vec3(0, 0.5f, 0));
}

TEST_F(Stage, TheNextLevelStartsAtStep1) {
  Configure(Uniform(6, {1, {1}}, 2));
  Start(4, 2);
  Arrive();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_GOTO_NEXT_LEVEL);
  EXPECT_EQ(flow().level(), 5);
  EXPECT_EQ(flow().step(), 1);
  EXPECT_EQ(store.getInt("level"), 5);
  EXPECT_EQ(store.getInt("step"), 1);
  EXPECT_EQ(gun->position(), glm::vec3(62, 1, -5));
}

/// What the success screen's button does after a fifth level.
void GoGold() {
  PlayerInfoManager& p = PlayerInfoManager::GetInstance();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES);
  // The player's record is set before the notice, because the flow takes the bonus level and step
  // from it.
  p.runGoldLevel = true;
  p.GoldLevel(p.GoldLevel() + 1);
  p.GoldStep(1);
  p.goldOneStage(0);
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_GOTO_GOLD_LEVEL_AND_STEP);
}

TEST_F(Stage, ClearingLevel5StartsBonusLevel1OnTheBonusTrack) {
  Configure(Uniform(6, {1, {1}}, 2), {{1, {{52, {100, 100}}}}});
  Start(5, 2);
  Arrive();
  Run(0.1f);
  GoGold();
  EXPECT_EQ(flow().goldLevel(), 1);
  EXPECT_EQ(flow().goldStep(), 1);
  EXPECT_EQ(store.getInt("goldlevel"), 1);
  EXPECT_EQ(flow().GetCurFunctionType(), game::LevelKind::Bonus);
  // The bonus track starts at the same x of 62 but lies at z −59.5, away from the normal track at
  // z −5.
  EXPECT_EQ(gun->position(), glm::vec3(62, 1, -59.5f));
  EXPECT_EQ(target->position(), glm::vec3(47, 3, -59.5f));
  for (const auto& coin : *working().getAllObstacles()) {
    EXPECT_EQ(coin->name(), "coin");
    EXPECT_EQ(coin->parent(), Root(1));
  }
  EXPECT_EQ(Root(1)->position(), glm::vec3(52, 3, -59.5f));
  Run(0.5f);
  ASSERT_NE(CurrentTarget(), nullptr);
  EXPECT_EQ(CurrentTarget()->name(), "gold_target");
  EXPECT_EQ(CurrentTarget()->localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(CurrentTarget()->localScale(), glm::vec3(1.5f));
  // The bonus target is a stand-alone one: the player's own target type stays as it was.
  EXPECT_EQ(player().TargetType(), 1);
}

TEST_F(Stage, ABonusLevelOf3StepsPlaysSteps1And2AndThenOpensTheBonusScreen) {
  Configure(Uniform(6, {1, {1}}, 2), {{1, std::vector<StepSpec>(3, {52, {100, 100}})}});
  Start(5, 2);
  Arrive();
  GoGold();
  StrategyBase* bonus1 = flow().GetCurWorkingStrategy();

  // In a bonus level the next step is prepared within this call, with no half second of delay, so
  // it is checked without a tick.
  driver->ChunkDetach();
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP), 1);
  EXPECT_EQ(player().GoldStep(), 2);
  EXPECT_TRUE(bonus1->IsEnded());
  EXPECT_EQ(Root(2)->position(), glm::vec3(12, 3, -59.5f));
  EXPECT_EQ(target->position(), glm::vec3(7, 3, -59.5f));
  EXPECT_EQ(working().getAllObstacles()->front()->parent(), Root(2));
  Run(1.02f);
  EXPECT_TRUE(flow().isMovingGun());
  EXPECT_TRUE(SystemConfig::canShoot) << "a bonus level may shoot while the gun travels";
  Arrive();
  // Bonus steps 1 and 2 lie 40 apart, so the gun heads from 62 to 22 and stops 40 / 30 short, at
  // 23.33.
  ExpectNear(gun->position(), glm::vec3(22 + 40.0f / 30, 1, -59.5f), "the gun");
  EXPECT_TRUE(opened.empty());

  // The third step is still prepared, with its root and target placed, but the hit notice then
  // opens the bonus screen instead of sending the gun on.
  driver->ChunkDetach();
  EXPECT_EQ(player().GoldStep(), 3);
  EXPECT_EQ(Root(3)->position(), glm::vec3(-8, 3, -59.5f));
  EXPECT_EQ(target->position(), glm::vec3(-13, 3, -59.5f));
  Run(1.02f);
  EXPECT_FALSE(flow().isMovingGun());
  EXPECT_EQ(opened,
            (std::vector<std::pair<int, UILayer>>{{UIConfig::UI_GOLD_SUCCESS, UILayer::UI}}));
}

TEST_F(Stage, AGainOfGoldFliesACoinFromTheTargetsScreenPointWhenThereIsACamera) {
  Configure({{1, {{1, {1}}}}});
  Start(1, 1);
  Catcher catcher;
  game::NoticeDispatcher::GetInstance().Register(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD,
                                                 game::NoticeDataListener(&catcher, &Catcher::On));
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_FLY_GOLD);
  EXPECT_TRUE(catcher.got.empty()) << "no camera, no coin";

  scene->createObject("Canvas").addComponent<engine::ui::Canvas>();
  engine::Object& eye = scene->createObject("Camera");
  // The camera shares y 3 and z −5 with the target at (40, 3, −5), so the target falls on the
  // middle column of a screen 1080 wide: x = 540.
  eye.setPosition(glm::vec3(65, 3, -5));
  eye.setEulerAngles(glm::vec3(0, -90, 0));
  const engine::Camera& camera = eye.addComponent<engine::Camera>();
  game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_FLY_GOLD);
  ASSERT_EQ(catcher.got.size(), 1u);
  // The pointer form of any_cast gives null for data of another type instead of throwing, so the
  // check below can report it.
  const auto* fly = std::any_cast<game::MoveGoldData>(&catcher.got[0]);
  ASSERT_NE(fly, nullptr);
  ExpectNear(fly->src, camera.worldToScreenPoint(target->position(), 1080, 1920), "the coin");
  EXPECT_NEAR(fly->src.x, 540.0f, 0.01f);
}

TEST_F(Stage, ANewTargetTakesItsConfiguredPlaceAndBecomesThePlayersTarget) {
  Configure({{1, {{1, {1}}}}});
  Start(1, 1);
  Run(0.1f);
  ASSERT_EQ(target->childCount(), 1u);
  EXPECT_EQ(CurrentTarget()->localPosition(), glm::vec3(0, 0.5f, 0));
  EXPECT_EQ(CurrentTarget()->localScale(), glm::vec3(2.0f));
  // With the second argument true the new target is put up lying down, at 90 degrees.
  flow().ResetTarget(2, true);
  Run(0.1f);
  ASSERT_EQ(target->childCount(), 1u);
  EXPECT_EQ(CurrentTarget()->name(), "target_2");
  EXPECT_EQ(player().TargetType(), 2);
  EXPECT_EQ(store.getInt("targetType"), 2);
  EXPECT_NEAR(target->eulerAngles().z, 90.0f, 0.01f);
  // No target of type 7 is configured. The old target goes all the same, and the player's stored
  // type stays 2.
  flow().ResetTarget(7);
  Run(0.1f);
  EXPECT_EQ(target->childCount(), 0u) << "a type without a template puts up nothing";
  EXPECT_EQ(player().TargetType(), 2);
}

TEST_F(Stage, BreakingAPutUpTargetCallsChunkDetachOnTheGameManager) {
  Configure({{1, {{1, {1}}}}});
  Start(1, 1);
  Run(0.1f);
  // The template names no callback, so the one found here was filled in when the target was put
  // up.
  auto* fracturable = CurrentTarget()->getComponent<engine::Fracturable>();
  ASSERT_NE(fracturable, nullptr);
  EXPECT_EQ(fracturable->desc().onDetach.object, "GameManager");
  EXPECT_EQ(fracturable->desc().onDetach.method, "ChunkDetach");
  ASSERT_GT(fracturable->chunkCount(), 0u);
  engine::FractureChunk* chunk = fracturable->chunk(0);
  // Hits the chunk at its own position. The driver has counted the message by the time the call
  // returns, so no tick is needed.
  chunk->applyImpact(chunk->object().position(), glm::vec3(-1, 0, 0), 1.0f);
  EXPECT_EQ(driver->detaches, 1);
}

TEST_F(Stage, TheGunModelIsReplacedUnderGunObjAndAnUnknownGunLeavesItInPlace) {
  Configure({{1, {{1, {1}}}}});
  Start(1, 1);
  Run(0.1f);
  ASSERT_EQ(gunObj->childCount(), 1u);
  EXPECT_EQ(gunObj->child(0)->name(), "cannon");
  EXPECT_EQ(gunObj->child(0)->localPosition(), glm::vec3(0, 0.2f, 0));
  EXPECT_NE(gunObj->child(0)->getComponent<game::Gun>(), nullptr);
  EXPECT_NE(gun->getComponent<engine::AudioSource>(), nullptr);
  flow().ResetGun(2);
  Run(0.1f);
  ASSERT_EQ(gunObj->childCount(), 1u);
  EXPECT_EQ(gunObj->child(0)->name(), "gauss");
  EXPECT_EQ(player().GunType(), 1) << "the shop changes the player's gun, not this";
  // Unlike an unknown target, an unknown gun must leave the model that is there.
  flow().ResetGun(9);
  Run(0.1f);
  ASSERT_EQ(gunObj->childCount(), 1u);
  EXPECT_EQ(gunObj->child(0)->name(), "gauss");
}

TEST_F(Stage, MissingStageObjectsAreReportedAndTheFlowGoesOnWithoutThem) {
  std::vector<std::string> errors;
  // Takes the place of the fixture's sink and refers to a local list, so it is removed again
  // before the list goes out of scope.
  engine::log::setSink([&](engine::log::Severity s, std::string_view line) {
    if (s == engine::log::Severity::Error) errors.emplace_back(line);
  });
  // Destroyed before Start, so the flow never finds them. The fixture's own pointers to both are
  // no longer valid from here on.
  scene->destroyImmediate(*gun);
  scene->destroyImmediate(*target);
  Configure({{1, {{1, {1}}, {1, {1}}}}});
  Start(1, 2);
  Run(1.0f);
  engine::log::setSink({});
  // One error for each missing object, not one for each frame that could have used it.
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& e) {
                            return e.find("'Gun'") != std::string::npos ||
                                   e.find("'Target'") != std::string::npos;
                          }),
            2);
  EXPECT_TRUE(working().IsWorking());
  // With no gun to move, the travel must still count as finished, or shooting would stay locked
  // for good.
  EXPECT_FALSE(flow().isMovingGun());
  EXPECT_TRUE(SystemConfig::canShoot);
}

TEST_F(Stage, WithTheDebugLogOffAFrameOfAnyPatternAllocatesNothing) {
  game::Logger::IsLog = false;
  scene->clock().deltaTime = 0.02f;
  for (int type : {15, 20, 23, 26, 51, 54}) {
    auto pattern = Build(type, {100, 100, 100});
    // One frame before the count starts, so that what a pattern sets up in its first frame is not
    // counted.
    pattern->OnFrameUpdate(0, 20);
    allocations = 0;
    countAllocations = true;
    for (int f = 0; f < 500; ++f) pattern->OnFrameUpdate(0, 20);
    pattern->getAllObstacles();
    // Counting stops before the check, because the test framework may allocate for its own use.
    countAllocations = false;
    EXPECT_EQ(allocations, 0) << type;
  }
  Configure({{1, {{23, {1, 2}}, {20, {1, 2}}}}});
  Start(1, 1);
  flow().OnFrameUpdate(0, 20);
  allocations = 0;
  countAllocations = true;
  // The same for the whole stage flow, where both the frame and the physics updates have to do
  // without allocations.
  for (int f = 0; f < 500; ++f) {
    flow().OnFrameUpdate(0, 20);
    flow().OnFixedUpdate(0, 20);
  }
  countAllocations = false;
  EXPECT_EQ(allocations, 0);
}

}  // namespace
