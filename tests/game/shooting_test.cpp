/*
 * Fires the gun in a small hand-built scene and follows each shot from its ray hits to the
 * shattered pieces, the pay, the tips and the trace. A shot starts as a notice: the gun decides at
 * once what was hit and makes a bullet, and the bullet resolves and blasts while later frames run.
 * Tests therefore check the decision right after Shoot and the consequences after Run. The shared
 * fixture points the game's global context at its own members and records the posted notices and
 * log lines, so its teardown has to undo that before the next test. Other parts feed hand-made
 * hits to the walk, or hand-made bullets to the bonus rules, without firing.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_components.h"
#include "engine/render/render_components.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/ScriptVerbs.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/BulletMove.h"
#include "game/shooting/Debris.h"
#include "game/shooting/Gun.h"
#include "game/shooting/Prompt.h"
#include "game/shooting/PromptManager.h"
#include "game/shooting/Shooting.h"
#include "game/shooting/StrikeFlash.h"
#include "game/stage/StrategyManager.h"
#include "tests/support/refresh_rates.h"

using game::BlastingPointData;
using game::BulletMove;
using game::Gun;
using game::NoticeConfig;
using game::PlayerInfoManager;
using game::StrategyManager;
using game::SystemConfig;
using Doc = game::GameDataManager::Document;

namespace {

// Run turns seconds into whole frames of this length, so 0.2 s is 10 ticks and the blast's 0.11 s
// delay ends between two of them.
constexpr float kFrame = 0.02f;
// Shots run towards lower x. The camera placed below the gun root at (3, 2, 0) stands at (65, 3,
// -5), the same height and depth as the target root, so the shot line meets the target 25 units
// further on.
const glm::vec3 kGunRoot(62, 1, -5);
const glm::vec3 kTargetRoot(40, 3, -5);
const glm::vec3 kObstacleRoot(45, 3, -5);

// The zero lifetime of gun 2 is deliberate: one test needs a bullet that is gone before it can
// resolve. Type 9 is left out for the test of a gun without configuration.
const char* kGuns = R"({"data":[
  {"gunType":1,"bulletType":1,"speed":40.0,"lifetime":3.0,"icon":"gun_1"},
  {"gunType":2,"bulletType":2,"speed":40.0,"lifetime":0.0,"icon":"gun_2"}]})";

/// Stands in for the GameManager: counts the kit's ChunkDetach calls and, as the GameManager
/// does, sends every bullet in flight to resolve. It hosts the timed sequences too.
class Host : public engine::Behaviour {
 public:
  int chunkDetaches = 0;

 protected:
  // The notice goes out from inside the call, so bullets still flying resolve at the moment the
  // first chunk comes off. Messages of other names are refused and not counted.
  bool receiveMessage(std::string_view method, const std::any&) override {
    if (method != "ChunkDetach") return false;
    ++chunkDetaches;
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_DESTROY_BULLET);
    return true;
  }
};

class Shooting : public ::testing::Test {
 protected:
  // googletest calls this once for each suite, and the derived fixtures are suites of their own
  // that inherit it. The registrations therefore run several times in one process and have to bear
  // repeating.
  static void SetUpTestSuite() {
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::registerFractureComponents();
    game::RegisterShootingComponents();
  }

  // googletest builds a new fixture object for each test, so the global pointers have to be set
  // again each time to the members of the current one.
  void SetUp() override {
    game::ConnectGameLayers();
    engine::registerTemplates(resources);
    engine::registerAudio(resources);
    game::GameContext::scene = &scene;
    game::GameContext::resources = &resources;
    game::GameContext::store = &store;
    host = &scene.createObject("GameManager").addComponent<Host>();
    game::GameContext::sequenceHost = host;
    // The observer gets the id and the tag but not the data of a notice. A test that needs the
    // data registers a listener of its own.
    game::NoticeDispatcher::GetInstance().SetObserver(
        [this](int id, int tag) { posted.emplace_back(id, tag); });
    engine::log::setSink(
        [this](engine::log::Severity, std::string_view line) { logged.emplace_back(line); });
    // The configuration is in place before MakeGun sets a type; a type that the document lacks
    // leaves the gun without _gunData.
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(Doc::Gun, "Config/gun", kGuns));

    gunRoot = &scene.createObject("Gun");
    gunRoot->setTag("Gun");
    gunRoot->setPosition(kGunRoot);
    gunRoot->addComponent<engine::AudioSource>().setPlayOnAwake(false);
    engine::Object& holder = scene.createObject("gunObj", gunRoot);
    engine::AnimationState recoil{"animation", 0.15f, false, {engine::AnimationKey{}}};
    animator = &holder.addComponent<engine::Animator>(std::vector{recoil});
    model = &scene.createObject("model", &holder);
    engine::ParticleEmitter::Settings quiet;
    // Silent from the start, so that an emitting muzzle later proves that the shot set it off.
    quiet.playOnAwake = false;
    muzzle =
        &scene.createObject("Tow_Cannon2_e", model).addComponent<engine::ParticleEmitter>(quiet);
    scene.createObject("Camera", gunRoot).setLocalPosition(glm::vec3(3, 2, 0));
    targetRoot = &scene.createObject("Target");
    targetRoot->setPosition(kTargetRoot);
  }

  // The sink captures this fixture, and the milestone callbacks capture local variables of a test
  // body that has already returned. All are dropped before the shared state is reset, so nothing
  // that the reset sets off can reach them.
  void TearDown() override {
    engine::log::setSink({});
    game::GunMilestones::checkSuccess = nullptr;
    game::GunMilestones::checkFail = nullptr;
    game::ResetSharedState();
  }

  /// A gun of `type` on the model, as the stage flow makes it; started by one frame.
  Gun& MakeGun(int type = 1) {
    // The gun is initialised before it gets its type, and the tick lets it start, so a test may
    // shoot directly after this call. Objects put into the scene earlier go through that same
    // frame.
    Gun& made = model->addComponent<Gun>();
    made.OnInit();
    made.SetGunType(type);
    scene.tick(kFrame);
    return made;
  }
  /// A copy of the template at `path` under `parent` at its local `at`.
  engine::Object& Put(const std::string& path, glm::vec3 at, engine::Object* parent = nullptr) {
    auto tpl = resources.load<engine::Template>(path);
    EXPECT_TRUE(tpl) << path;
    engine::Object& made = scene.instantiate(tpl->root(), parent);
    made.setLocalPosition(at);
    return made;
  }
  /// The shipped target 1 on the target root, wired to the host as the stage flow wires it.
  engine::Fracturable& PutTarget() {
    engine::Object& made = Put("Prefabs/Target/target_1", glm::vec3(0), targetRoot);
    EXPECT_TRUE(game::SetChunkDetachCallback(made));
    return *made.getComponent<engine::Fracturable>();
  }
  /// An obstacle of template `name` on the shot line at world x, under a root of its own.
  engine::Object& PutObstacle(const std::string& name, float x) {
    // The shipped cube reaches 0.4 to either side of its middle. As shots come from higher x, a
    // cube at 50 is struck at 50.4, the number that several tests below expect.
    engine::Object& root = scene.createObject("Obstacle1");
    root.setPosition(glm::vec3(x, kTargetRoot.y, kTargetRoot.z));
    return Put("Prefabs/Obstacle/" + name, glm::vec3(0), &root);
  }
  // Tag 0 asks for a plain shot and 1 for a super shot. The listeners run inside Notify, which is
  // why tests can look for the bullet without ticking first.
  void Shoot(int tag = 0) {
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, tag);
  }
  void Run(float seconds) {
    // Rounded, not cut off: 0.12 / 0.02 may come out just below 6 in floating point, and
    // truncation would then run 5 frames.
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) scene.tick(kFrame);
  }
  // Counts from the start of the test, or from the last time the test cleared the list.
  int Count(int id) const {
    return static_cast<int>(
        std::count_if(posted.begin(), posted.end(), [id](const auto& p) { return p.first == id; }));
  }
  std::vector<BulletMove*> Bullets() const {
    std::vector<BulletMove*> all;
    // The search adds to the list root by root and takes in inactive objects too, so a bullet that
    // was merely switched off would still be counted.
    for (std::size_t i = 0; i < scene.rootCount(); ++i)
      scene.root(i)->getComponentsInChildren(all, true);
    // A destroyed object may still be found in the tree, so it is filtered out here; otherwise a
    // bullet that has just resolved would count as one in flight.
    std::erase_if(all, [](BulletMove* b) { return b->object().destroyed(); });
    return all;
  }
  // Depth first through the roots in order, giving the first living match, so a name borne by
  // several objects yields the earliest one.
  engine::Object* Find(std::string_view name) const {
    for (std::size_t i = 0; i < scene.rootCount(); ++i)
      if (engine::Object* found = FindIn(*scene.root(i), name)) return found;
    return nullptr;
  }
  static engine::Object* FindIn(engine::Object& from, std::string_view name) {
    // Inactive objects match but destroyed ones do not. A null result thus means that the object
    // is gone, not that it is hidden.
    if (from.name() == name && !from.destroyed()) return &from;
    for (std::size_t i = 0; i < from.childCount(); ++i)
      if (engine::Object* found = FindIn(*from.child(i), name)) return found;
    return nullptr;
  }
  bool Logged(std::string_view text) const {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  // The order of these members matters: they are built from top to bottom and destroyed the other
  // way round. The physics world attaches to a scene that already exists, and the scene's objects
  // go before the resources they were made from.
  engine::Resources resources{VELTRAP_ASSETS};
  engine::Scene scene;
  engine::PhysicsWorld& world = engine::PhysicsWorld::attach(scene);
  engine::MemoryStore store;
  // This pointer and the ones below refer to objects that the scene owns. They are set in SetUp
  // and are not to be deleted.
  Host* host = nullptr;
  engine::Object* gunRoot = nullptr;
  engine::Object* model = nullptr;
  engine::Object* targetRoot = nullptr;
  engine::Animator* animator = nullptr;
  engine::ParticleEmitter* muzzle = nullptr;
  std::vector<std::pair<int, int>> posted;
  std::vector<std::string> logged;
};

// ================================ the walk over a shot's hits ================================

/// One struck object: its tag and which of the case's parents it sits under (-1: none).
struct Struck {
  const char* tag;
  int parent = -1;
};
struct WalkCase {
  const char* name;
  // Both kinds are the numbers behind the game's enums. In the cases below, level kind 0 is a
  // normal level and 1 a bonus level; shot kind 0 is plain and 1 is super.
  int levelKind;
  int shotKind;
  std::vector<Struck> hits;
  const char* hitTag;
  /// Indices of the hits that became blast points, in order.
  std::vector<int> points;
  bool reachedTarget = false;
  bool stoppedAtObstacle = false;
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, DecidesTheTagAndTheBlastPoints) {
  const WalkCase& c = GetParam();
  // The walk tells bonus hits apart by parent, so the parents must be real objects. They own the
  // hits placed under them, and `loose` owns the rest, which keeps the pointers in `hits` valid
  // until the checks are done.
  engine::Object parents[3];
  std::vector<std::unique_ptr<engine::Object>> loose;
  std::vector<engine::RayHit> hits;
  for (std::size_t i = 0; i < c.hits.size(); ++i) {
    auto object = std::make_unique<engine::Object>("hit" + std::to_string(i));
    object->setTag(c.hits[i].tag);
    engine::Object* placed = object.get();
    if (c.hits[i].parent >= 0)
      parents[c.hits[i].parent].addChild(std::move(object));
    else
      loose.push_back(std::move(object));
    engine::RayHit hit;
    // The position encodes the index: hit 3 lies at x = -3. Negating the x of a blast point later
    // tells which hit it came from.
    hit.point = glm::vec3(-static_cast<float>(i), 0, 0);
    hit.object = placed;
    hits.push_back(hit);
  }

  const game::ShotDecision decision =
      Gun::WalkHits(hits, static_cast<game::LevelKind>(c.levelKind),
                    static_cast<game::ShotKind>(c.shotKind), nullptr);

  EXPECT_EQ(decision.hitTag, c.hitTag);
  std::vector<int> points;
  for (const BlastingPointData& p : decision.points) {
    points.push_back(static_cast<int>(-p.position.x));
    // WalkHits is given no direction, so each point has to carry the fixed one along the shot
    // line.
    EXPECT_EQ(p.direction, glm::vec3(-1, 0, 0));
    EXPECT_EQ(p.transform.get(), hits[static_cast<std::size_t>(points.back())].object.get());
  }
  EXPECT_EQ(points, c.points);
  EXPECT_EQ(decision.reachedTarget, c.reachedTarget);
  EXPECT_EQ(decision.stoppedAtObstacle, c.stoppedAtObstacle);
}

// A plain shot passes coins and untagged things, and ends at an obstacle, its debris, a Fragment
// or the target. From Gold, untagged, Fragment, Target it keeps points 0, 1 and 2 and the tag
// Fragment, and the Target behind adds nothing. A super shot ends at the target alone. A bonus
// shot never ends early: it keeps the first tag and one point per parent, so parents 0, 0, 0, 1, 2
// give hits 0, 3 and 4, and it reports neither a reached target nor a stop.
INSTANTIATE_TEST_SUITE_P(
    Shooting, Walk,
    ::testing::Values(WalkCase{"PlainStopsAtTheFirstObstacle",
                               0,
                               0,
                               {{"Obstacle"}, {"Target"}},
                               "Obstacle",
                               {0},
                               false,
                               true},
                      WalkCase{"PlainStopsAtDebrisOfAnEarlierSuperShot",
                               0,
                               0,
                               {{"ObstacleFragment"}, {"Target"}},
                               "ObstacleFragment",
                               {0},
                               false,
                               true},
                      WalkCase{"PlainPassesCoinsAndUntaggedThingsToTheTarget",
                               0,
                               0,
                               {{"Gold"}, {""}, {"Fragment"}, {"Target"}},
                               "Fragment",
                               {0, 1, 2},
                               true},
                      WalkCase{"PlainMeetingOnlyACoinAndAnUntaggedThingEndsWithTheLast",
                               0,
                               0,
                               {{"GoldFragment"}, {""}},
                               "",
                               {0, 1}},
                      WalkCase{"SuperGoesThroughObstaclesToTheTarget",
                               0,
                               1,
                               {{"Obstacle"}, {"ObstacleFragment"}, {"Target"}, {"Obstacle"}},
                               "Target",
                               {0, 1, 2},
                               true},
                      WalkCase{
                          "BonusTakesTheFirstTagAndOnePointPerParent",
                          1,
                          0,
                          {{"Gold", 0}, {"Gold", 0}, {"Gold", 0}, {"Gold", 1}, {"TargetGold", 2}},
                          "Gold",
                          {0, 3, 4}},
                      WalkCase{"BonusNeverStopsAndCountsALooseObjectAsItsOwnParent",
                               1,
                               1,
                               {{"Obstacle"}, {"Target"}, {"Target"}},
                               "Obstacle",
                               {0, 1, 2}},
                      WalkCase{"AnyOtherLevelKindDecidesNothing", 2, 0, {{"Target"}}, "", {}}),
    [](const auto& param) { return std::string(param.param.name); });

// ================================ firing ================================

TEST_F(Shooting, APlainShotAtTheTargetShattersItAndAdvancesOnce) {
  engine::Fracturable& target = PutTarget();
  MakeGun();
  int passed = 0;
  // Called while the shot is being decided: the count is already 1 below, before any frame has
  // run.
  game::GunMilestones::checkSuccess = [&](int, int) { ++passed; };

  Shoot();
  ASSERT_EQ(Bullets().size(), 1u);
  BulletMove& bullet = *Bullets().front();
  EXPECT_EQ(bullet.hitTag, "Target");
  ASSERT_EQ(bullet._blastingPointDataList.size(), 1u);
  // The point lies on the face towards the gun, about 0.1 in front of the target's middle.
  EXPECT_NEAR(bullet._blastingPointDataList[0].position.x, kTargetRoot.x + 0.1f, 0.05f);
  // The bullet starts 1.5 above the gun root, at height 2.5, while the ray that decided the hit
  // runs at height 3. Where it flies plays no part in what it strikes.
  EXPECT_EQ(bullet.object().position(), kGunRoot + glm::vec3(0, 1.5f, 0));
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PAUSE_OBSTACLE), 1);
  EXPECT_EQ(passed, 1);
  EXPECT_TRUE(muzzle->isEmitting());
  EXPECT_EQ(animator->currentState(), "animation");

  // The bullet resolves about 0.15 s after the shot, that is the 0.26 s until the blast less its
  // delay of 0.11 s. At 0.2 s it has sounded and gone but the target is whole; at 0.4 s the target
  // is broken.
  Run(0.2f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 1);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(target.heldChunkCount(), target.chunkCount()) << "the blast comes 0.11 s later";
  Run(0.2f);
  EXPECT_EQ(target.heldChunkCount(), 0u);
  EXPECT_EQ(host->chunkDetaches, 1);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), 0);
  EXPECT_EQ(Find("bomb"), nullptr) << "the blast body lives about two frames";
  // The pieces fly off, away from the gun.
  Run(0.3f);
  EXPECT_LT(target.chunk(0)->object().position().x, kTargetRoot.x - 0.5f);
}

TEST_F(Shooting, APlainShotThatMeetsAnObstacleFirstFailsTheLevel) {
  engine::Fracturable& target = PutTarget();
  PutObstacle("cube", 50.0f);
  MakeGun();
  int failed = 0;
  game::GunMilestones::checkFail = [&](int, int) { ++failed; };
  std::vector<std::any> data;
  // The struck point travels as the notice's data, which the fixture's observer does not see. This
  // listener keeps a copy of it.
  struct Catch {
    std::vector<std::any>* into;
    void On(int, const std::any& d) { into->push_back(d); }
  } catcher{&data};
  game::NoticeDispatcher::GetInstance().Register(NoticeConfig::NOTICE_HIT_THE_OBSTACLE,
                                                 game::NoticeDataListener(&catcher, &Catch::On));

  Shoot();
  EXPECT_EQ(Bullets().front()->hitTag, "Obstacle");
  // Failure is settled at the shot, but the notice that the obstacle was hit comes only when the
  // bullet resolves, so the data is checked after more frames.
  EXPECT_EQ(failed, 1);
  Run(0.5f);

  ASSERT_EQ(data.size(), 1u);
  // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
  // payload fails the next line cleanly.
  const auto* first = std::any_cast<BlastingPointData>(&data.front());
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->position.x, 50.4f, 0.05f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_NOHIT_SOUND), 1);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 0);
  EXPECT_EQ(target.heldChunkCount(), target.chunkCount());
  EXPECT_EQ(host->chunkDetaches, 0);
}

TEST_F(Shooting, AnObstacleThatStopsAShotFlashesAndIsMarkedWhereItWasStruckForAMoment) {
  PutTarget();
  engine::Object& obstacle = PutObstacle("cube", 50.0f);
  std::vector<engine::MeshRenderer*> parts;
  obstacle.getComponentsInChildren(parts, true);
  ASSERT_FALSE(parts.empty());
  std::vector<glm::vec4> own;
  // Taken before the shot. The renderer's colour changes during the flash, so the colours to
  // compare with at the end must be copied now.
  for (engine::MeshRenderer* part : parts) own.push_back(part->sharedMaterial()->color());
  MakeGun();

  Shoot();
  // The bullet resolves at about 0.15 s, so the flash is only a few frames old when it is looked
  // at.
  Run(0.2f);
  ASSERT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), 1);
  const glm::vec4 flashed = parts.front()->sharedMaterial()->color();
  // Compares how far red exceeds green, not red alone, so that a mere brightening of the colour
  // would not pass as turning red.
  EXPECT_GT(flashed.r - flashed.g, own.front().r - own.front().g) << "it turns hot red";
  const engine::Object* mark = Find("StrikeMark");
  ASSERT_NE(mark, nullptr);
  EXPECT_NEAR(mark->position().x, 50.4f, 0.05f) << "the mark stands where the shot struck";
  EXPECT_EQ(mark->getComponent<engine::Collider>(), nullptr) << "no shot can meet the mark";

  // The flash began before this point, so a further full length is certain to be past its end.
  Run(game::strike_flash::SECONDS);
  for (std::size_t i = 0; i < parts.size(); ++i)
    EXPECT_EQ(parts[i]->sharedMaterial()->color(), own[i])
        << "part " << i << " has its colour back";
  EXPECT_EQ(Find("StrikeMark"), nullptr);
}

TEST_F(Shooting, AnObstacleStruckAgainWhileItFlashesStillGetsItsOwnColoursBack) {
  PutTarget();
  engine::Object& obstacle = PutObstacle("cube", 50.0f);
  auto* root = obstacle.getComponent<engine::MeshRenderer>();
  ASSERT_NE(root, nullptr);
  const glm::vec4 own = root->sharedMaterial()->color();
  MakeGun();
  BlastingPointData point;
  point.position = glm::vec3(50.4f, kTargetRoot.y, kTargetRoot.z);
  point.transform = &obstacle;
  // Played directly on the host, without a gun, so that the second flash can begin 0.1 s into the
  // first. If the second took the colours it finds then for the obstacle's own, it would leave the
  // obstacle red when it ends.
  host->startSequence(game::strike_flash::Play(point));
  Run(0.1f);
  host->startSequence(game::strike_flash::Play(point));
  Run(0.3f);
  EXPECT_NE(root->sharedMaterial()->color(), own) << "the second flash is at its second pulse";
  Run(game::strike_flash::SECONDS);
  EXPECT_EQ(root->sharedMaterial()->color(), own);
}

TEST_F(Shooting, TheStrikesFlashEndsWithTheObstacleWhenTheLevelIsSkipped) {
  PutTarget();
  engine::Object& obstacle = PutObstacle("cube", 50.0f);
  MakeGun();
  Shoot();
  Run(0.2f);
  ASSERT_NE(Find("StrikeMark"), nullptr);
  // The sequence runs on the host, which outlives the obstacle. It must notice by itself that the
  // obstacle is gone and take its mark along.
  scene.destroy(*obstacle.parent());
  Run(0.1f);
  EXPECT_EQ(Find("StrikeMark"), nullptr);
}

TEST_F(Shooting, AFailEventGoesOutOnlyForAShotThatFailsTheLevel) {
  struct Case {
    const char* struck;
    bool fails;
  };
  // Both tags stop a plain shot in the walk, yet only a whole obstacle fails the level.
  const Case cases[] = {{"Obstacle", true}, {"ObstacleFragment", false}};
  MakeGun();
  for (const Case& c : cases) {
    // Leaves Count with the notices of this case alone.
    posted.clear();
    PutObstacle("cube", 50.0f).setTag(c.struck);
    int failed = 0;
    game::GunMilestones::checkFail = [&](int, int) { ++failed; };
    Shoot();
    Run(0.5f);
    EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), c.fails ? 1 : 0) << c.struck;
    EXPECT_EQ(failed, c.fails ? 1 : 0) << c.struck;
    // Removed before the next round, or the next shot could meet the old cube instead of the new
    // one. The second that follows also lets the strike's flash run out.
    scene.destroy(*scene.find("Obstacle1"));
    Run(1.0f);
  }
}

TEST_F(Shooting, AShotThatMeetsNothingOnlyPlaysItsEffects) {
  MakeGun();
  Shoot();
  EXPECT_TRUE(muzzle->isEmitting());
  // With no hit there is nothing to resolve, so no bullet is made and the obstacles are not told
  // to pause, though the muzzle still fires.
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PAUSE_OBSTACLE), 0);
}

struct SwitchCase {
  // What matters is the character 1 anywhere in the text, not its value as a number: "2.1" and
  // "10" fire, while "2" and "true" do not. An empty text counts as no order to stop.
  const char* text;
  bool fires;
};
class RemoteSwitch : public Shooting, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RemoteSwitch, StopsTheGunUnlessItsTextIsEmptyOrHoldsAOne) {
  PutTarget();
  MakeGun();
  // Set after the gun was made and started, so the gun has to read the text at each shot and not
  // keep an early answer.
  PlayerInfoManager::GetInstance().getText = GetParam().text;
  Shoot();
  EXPECT_EQ(Bullets().size(), GetParam().fires ? 1u : 0u);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PAUSE_OBSTACLE), GetParam().fires ? 1 : 0);
  EXPECT_EQ(muzzle->isEmitting(), GetParam().fires);
  EXPECT_EQ(animator->currentState(), GetParam().fires ? "animation" : "");
}

INSTANTIATE_TEST_SUITE_P(Shooting, RemoteSwitch,
                         ::testing::Values(SwitchCase{"0", false}, SwitchCase{"2", false},
                                           SwitchCase{"true", false}, SwitchCase{"", true},
                                           SwitchCase{"2.1", true}, SwitchCase{"10", true}),
                         [](const auto& param) {
                           // Test names may hold only letters, digits and underscores, so texts
                           // such as "2.1" or the empty one cannot be used. The index keeps the
                           // names apart.
                           return std::string(param.param.fires ? "Fires" : "Stops") +
                                  std::to_string(param.index);
                         });

TEST_F(Shooting, AGunWithoutConfigurationStillFiresWithAOneSecondBullet) {
  PutTarget();
  Gun& gun = MakeGun(9);
  EXPECT_FALSE(gun._gunData);
  Shoot();
  ASSERT_EQ(Bullets().size(), 1u);
  // One second is well beyond the roughly 0.15 s that a bullet needs to resolve, so the target
  // still breaks further down.
  EXPECT_EQ(Bullets().front()->object().getComponent<game::DestroyByTime>()->lifetime, 1.0f);
  EXPECT_TRUE(Logged("no configuration"));
  Run(0.4f);
  EXPECT_EQ(host->chunkDetaches, 1);
}

TEST_F(Shooting, ABulletWithALifetimeOfZeroIsGoneBeforeItStartsAndNeverResolves) {
  PutTarget();
  MakeGun(2);
  Shoot();
  // Long enough for a normal bullet to resolve and blast at 0.26 s. The zero lifetime removes this
  // one before its start, so neither the sound nor the break comes.
  Run(0.5f);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 0);
  EXPECT_EQ(host->chunkDetaches, 0);
}

TEST_F(Shooting, ASuperShotShattersTheObstaclesOnItsWayAndShakesTheCameraOnce) {
  engine::Fracturable& target = PutTarget();
  engine::Object& near = PutObstacle("cube", 55.0f);
  engine::Object& far = PutObstacle("disc", 50.0f);
  // The shattered copy must take its place under the same root as the obstacle it replaces, so
  // that removing the stage's obstacle removes the copy too.
  const engine::Handle<engine::Object> nearRoot(near.parent());
  MakeGun();

  Shoot(1);
  BulletMove& bullet = *Bullets().front();
  EXPECT_EQ(bullet.hitTag, "Target");
  // The cube, the disc and the target give at least one blast point each.
  EXPECT_GE(bullet._blastingPointDataList.size(), 3u);
  Run(0.2f);

  engine::Object* first = Find("fracturedObstacle_0");
  engine::Object* second = Find("fracturedObstacle_1");
  ASSERT_TRUE(first && second);
  // Copies are numbered in the order struck: the cube at 55 is nearer to the gun than the disc at
  // 50 and becomes number 0.
  EXPECT_EQ(first->parent(), nearRoot.get());
  EXPECT_FALSE(near.activeSelf());
  EXPECT_FALSE(far.activeSelf());
  EXPECT_EQ(first->getComponent<engine::Fracturable>()->desc().onDetach.method, "ChunkDetach");
  // Only the first copy reports its break, so a shot through several obstacles does not call the
  // host once for each copy.
  EXPECT_TRUE(second->getComponent<engine::Fracturable>()->desc().onDetach.empty());
  // The tag makes pieces left in the way count as debris: they stop a later plain shot without
  // failing the level.
  EXPECT_EQ(first->child(0)->tag(), "ObstacleFragment");
  EXPECT_EQ(Count(NoticeConfig::NOTICE_FLY_GOLD), 0) << "a super shot pays nothing";
  EXPECT_EQ(Count(NoticeConfig::NOTICE_SHAKE_CAMERA), 1);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), 0);

  Run(0.2f);
  EXPECT_EQ(first->getComponent<engine::Fracturable>()->heldChunkCount(), 0u);
  EXPECT_EQ(target.heldChunkCount(), 0u);
  // At least one, since the first copy and the target both report to the host.
  EXPECT_GE(host->chunkDetaches, 1);
  Run(1.0f);
  EXPECT_EQ(Find("fracturedObstacle_0"), nullptr) << "shattered copies live one second";
}

// ================================ the look of the break ================================

/// Where every chunk of every broken object is, frame by frame: "<kit>/<chunk> <frame>" to its
/// world position.
using BreakPaths = std::map<std::string, glm::vec3>;

/// Chunks may drift this far (world units) from the recorded break and still look the same: a
/// target is 1.2 units across, its chunks 0.2 to 0.5 units, and they fly 2 to 11 units in the
/// second recorded.
constexpr float kSameLook = 0.05f;
/// The break is recorded from the shot on: the blast comes 0.26 s after it, then one second of
/// flight.
constexpr int kBreakFrames = 64;

struct BreakCase {
  const char* name;
  int shotKind;
  /// Obstacle templates on the shot line, at world x.
  std::vector<std::pair<const char*, float>> obstacles;
};

class BreakLook : public Shooting, public ::testing::WithParamInterface<BreakCase> {
 protected:
  // Keys are built from the kit's name, so two kits of one name would overwrite each other. The
  // numbered names of the shattered copies keep them apart.
  void RecordFrame(int frame, BreakPaths& paths) const {
    std::vector<engine::Fracturable*> kits;
    for (std::size_t i = 0; i < scene.rootCount(); ++i)
      scene.root(i)->getComponentsInChildren(kits, true);
    for (const engine::Fracturable* kit : kits) {
      if (kit->object().destroyed()) continue;
      for (std::size_t c = 0; c < kit->chunkCount(); ++c) {
        const engine::FractureChunk* chunk = kit->chunk(c);
        // Chunks still held are left out, so a chunk's first entry marks the frame in which it
        // came off. A change in the timing of the break shows up as a different set of keys.
        if (!chunk || !chunk->detached() || chunk->object().destroyed()) continue;
        paths[fmt::format("{}/{} {}", kit->object().name(), c, frame)] = chunk->object().position();
      }
    }
  }
  static std::string FixturePath(const char* name) {
    return std::string(VELTRAP_GAME_FIXTURES) + "/break_" + name + ".txt";
  }
  static void Write(const std::string& path, const BreakPaths& paths) {
    // fmt prints the shortest text that reads back as the same float, so storing a path loses
    // nothing.
    std::ofstream out(path);
    for (const auto& [key, at] : paths) out << fmt::format("{} {} {} {}\n", key, at.x, at.y, at.z);
  }
  // A key holds one space, between the chunk and the frame, so it is read as two words and joined
  // again. This works as long as the names of broken objects have no spaces.
  static BreakPaths Read(const std::string& path) {
    BreakPaths paths;
    std::ifstream in(path);
    std::string kit, frame;
    glm::vec3 at;
    while (in >> kit >> frame >> at.x >> at.y >> at.z) paths[kit + " " + frame] = at;
    return paths;
  }
};

// The fixtures were recorded from the game as it broke its targets when every body in the world
// solved its contacts as often as the blast asks; set VELTRAP_RECORD_BREAKS=1 to record them again.
TEST_P(BreakLook, ChunksFlyAlongTheRecordedPaths) {
  const BreakCase& c = GetParam();
  PutTarget();
  for (const auto& [name, x] : c.obstacles) PutObstacle(name, x);
  MakeGun();
  Shoot(c.shotKind);
  BreakPaths paths;
  // Frame 0 is the first tick after the shot; the tick inside MakeGun came before it. 64 frames of
  // 0.02 s make 1.28 s, which covers the 0.26 s before the blast and a second of flight.
  for (int frame = 0; frame < kBreakFrames; ++frame) {
    scene.tick(kFrame);
    RecordFrame(frame, paths);
  }
  // Guards against a shot that breaks nothing, above all while recording, when an empty run would
  // otherwise be written and then match itself.
  ASSERT_GT(paths.size(), 100u) << "the shot broke nothing";

  const std::string fixture = FixturePath(c.name);
  // The file is read back after writing, so a recording run compares the break with itself and
  // passes.
  if (std::getenv("VELTRAP_RECORD_BREAKS")) Write(fixture, paths);
  const BreakPaths recorded = Read(fixture);
  // Equal sizes, together with finding each key below, mean that both breaks hold exactly the same
  // chunks in the same frames.
  ASSERT_EQ(recorded.size(), paths.size()) << fixture;
  float farthest = 0.0f;
  std::string where;
  for (const auto& [key, at] : paths) {
    const auto found = recorded.find(key);
    ASSERT_NE(found, recorded.end()) << key << " was not in the recorded break";
    const float off = glm::length(at - found->second);
    // Only the largest drift is kept, so a changed break gives one message naming the worst chunk
    // and frame instead of thousands.
    if (off > farthest) {
      farthest = off;
      where = key;
    }
  }
  EXPECT_LE(farthest, kSameLook) << where;
}

INSTANTIATE_TEST_SUITE_P(Shooting, BreakLook,
                         ::testing::Values(BreakCase{"PlainShotAtTheTarget", 0, {}},
                                           BreakCase{"SuperShotThroughTwoObstacles",
                                                     1,
                                                     {{"cube", 55.0f}, {"disc", 50.0f}}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Shooting, APlainShotStoppedByDebrisJustDisappears) {
  PutTarget();
  engine::Object& debris = PutObstacle("cube", 50.0f);
  // The tag alone turns the whole cube into debris: the shot stops there as before, but without a
  // sound, a hit notice or a flash.
  debris.setTag("ObstacleFragment");
  MakeGun();
  Shoot();
  Run(0.5f);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(Count(NoticeConfig::NOTICE_HIT_THE_OBSTACLE), 0);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_NOHIT_SOUND), 0);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 0);
}

TEST_F(Shooting, ASecondBulletInFlightResolvesAtOnceWhenTheTargetBreaks) {
  engine::Fracturable& target = PutTarget();
  MakeGun();
  Shoot();
  Run(0.2f);
  // The first has resolved; its blast breaks the target 0.11 s later, while the second flies.
  Shoot();
  ASSERT_EQ(Bullets().size(), 1u);
  // Counted from the first shot: the second leaves at 0.2 s and would resolve by itself at about
  // 0.35 s. The first one's blast comes at 0.26 s, the target's chunks call the host, and its
  // notice resolves the second bullet. This run ends at 0.32 s, before that bullet's own time.
  Run(0.12f);
  EXPECT_EQ(target.heldChunkCount(), 0u);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 2);
  Run(0.3f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_HIT_SOUND), 2) << "its own timer does nothing";
}

TEST_F(Shooting, EachShotLeavesTraceLinesOfItsHitsItsDecisionAndItsResolution) {
  PutTarget();
  // Without a tag the cube does not stop a plain shot but still counts as a hit, so the trace
  // holds two hits and two blasts while the decision stays with the target.
  PutObstacle("cube", 50.0f).setTag("");
  MakeGun();
  const std::string path = ::testing::TempDir() + "shooting_trace.jsonl";
  {
    // The trace lives in a block of its own so that it is closed, and its lines are written out,
    // before the file is read.
    game::HeadlessTrace trace;
    ASSERT_TRUE(trace.Open(path));
    Shoot();
    Run(0.3f);
  }
  std::ifstream in(path);
  std::map<std::string, nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) {
    const auto entry = nlohmann::json::parse(line);
    // Other trace lines are skipped. A later line of the same kind replaces an earlier one, which
    // does no harm with a single shot.
    for (const char* name : {"shot", "shotResolved"})
      if (entry.contains(name)) lines[name] = entry[name];
  }
  ASSERT_EQ(lines.size(), 2u);
  const nlohmann::json& shot = lines["shot"];
  EXPECT_EQ(shot["kind"], 0);
  EXPECT_EQ(shot["level"], 0);
  EXPECT_EQ(shot["hits"].front(), "");
  EXPECT_EQ(shot["hits"][1], "Target");
  EXPECT_EQ(shot["decided"], "Target");
  EXPECT_EQ(shot["blasts"].size(), 2u);
  // The first blast is at the cube's near face: 50 + 0.4.
  EXPECT_NEAR(shot["blasts"][0][0].get<float>(), 50.4f, 0.01f);
  EXPECT_EQ(shot["nearMiss"], false);
  EXPECT_EQ(lines["shotResolved"]["hitTag"], "Target");
  EXPECT_EQ(lines["shotResolved"]["gold"], 0);
}

// ================================ bonus levels ================================

class BonusShot : public Shooting {
 protected:
  /// A coin at world x on the shot line, as a bonus row holds it.
  engine::Object& Coin(float x) {
    // The struck object is the template's first child. Its parent, the template's root, is where
    // the shattered copy is placed.
    engine::Object& coin = Put(SystemConfig::URL_RAW_GOLD, glm::vec3(x, 3, -5));
    return *coin.child(0);
  }
  /// A bonus-level bullet whose first hit had `tag`, with a blast point at each object.
  BulletMove& Bullet(const std::string& tag, const std::vector<engine::Object*>& struck) {
    // Made by hand, without a gun, so a test can pick the first tag and the struck objects freely.
    // Type, tag and points are all set before the next tick starts the bullet.
    engine::Object& made = scene.createObject("Bullet");
    auto& bullet = made.addComponent<BulletMove>();
    bullet.type = 1;
    bullet.ResetHitTag(tag);
    for (engine::Object* s : struck)
      bullet.AddBlastingPointData({s->position() + glm::vec3(0.04f, 0, 0), glm::vec3(-1, 0, 0),
                                   resources.load<engine::Template>("Prefabs/Bullet/Bomb"), s});
    return bullet;
  }
};

TEST_F(BonusShot, ACoinShotHidesTheCoinsShattersTheStruckOnesAndPaysFivePerPoint) {
  engine::Object& a = Coin(50);
  engine::Object& b = Coin(49);
  engine::Object& spare = Coin(30);
  // A value other than 0, so that the check below can show that a coin shot sets it back.
  PlayerInfoManager::GetInstance().popY = -50;
  Bullet("Gold", {&a, &b});

  Run(0.2f);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
  // Hidden though no blast point lies on it: a coin shot clears all the coins, and only the struck
  // ones get a shattered copy.
  EXPECT_FALSE(spare.activeSelf());
  engine::Object* first = Find("fracturedGold_0");
  engine::Object* second = Find("fracturedGold_1");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->parent(), a.parent());
  EXPECT_TRUE(first->activeInHierarchy());
  EXPECT_EQ(first->child(0)->tag(), "GoldFragment");
  // As with obstacles, only copy 0 reports its break.
  EXPECT_FALSE(first->getComponent<engine::Fracturable>()->desc().onDetach.empty());
  EXPECT_TRUE(second->getComponent<engine::Fracturable>()->desc().onDetach.empty());
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // Two blast points at 5 gold each. The tip reads +5 and not +10 because each payment shows its
  // own.
  EXPECT_EQ(player.Gold(), 10);
  EXPECT_EQ(player.goldOneStage(), 10);
  EXPECT_EQ(player.popY, 0);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "+5");
  // One for each payment.
  EXPECT_EQ(Count(NoticeConfig::NOTICE_FLY_GOLD), 2);
  // The coin sounds are spread out in time: the gold is already paid in full here, while the
  // second sound comes within the next 0.2 s.
  EXPECT_LE(Count(NoticeConfig::NOTICE_PLAY_GOLD_SOUND), 1);

  Run(0.2f);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_GOLD_SOUND), 2);
  EXPECT_EQ(first->getComponent<engine::Fracturable>()->heldChunkCount(), 0u);
  // The breaking copy's callback, and the blast's own call that moves the game on whatever the
  // pieces do; the GameManager takes the first of them and ignores the other.
  EXPECT_EQ(host->chunkDetaches, 2);
}

TEST_F(BonusShot, AShotThatReachesACoinOrTheCoinTargetMovesTheGameOnWhenNothingBreaks) {
  struct Case {
    const char* hitTag;
    const char* struckTag;
  };
  for (const Case& c : {Case{"Gold", "Gold"}, Case{"TargetGold", "TargetGold"}}) {
    SCOPED_TRACE(c.hitTag);
    // Both cases share one host, so the count starts afresh for each.
    host->chunkDetaches = 0;
    // Nothing fracturable there: only the blast's own call can move the game on.
    engine::Object& struck = scene.createObject("plain");
    struck.setTag(c.struckTag);
    auto& made = scene.createObject("bullet");
    auto& bullet = made.addComponent<BulletMove>();
    bullet.type = 1;
    bullet.ResetHitTag(c.hitTag);
    // The point lies 50 units up, away from the struck object, and carries no bomb template, so
    // there is nothing to break and the count of 1 must come from the blast's own call.
    bullet.AddBlastingPointData({glm::vec3(0, 50, 0), glm::vec3(-1, 0, 0), nullptr, &struck});
    Run(0.5f);
    EXPECT_EQ(host->chunkDetaches, 1);
  }
  // A shot that meets neither pays, but does not move the game on.
  host->chunkDetaches = 0;
  engine::Object& pole = scene.createObject("pole");
  auto& bullet = scene.createObject("bullet").addComponent<BulletMove>();
  bullet.type = 1;
  // An empty tag stands for a shot whose first hit was neither a coin nor the coin target.
  bullet.ResetHitTag("");
  bullet.AddBlastingPointData({glm::vec3(0, 50, 0), glm::vec3(-1, 0, 0), nullptr, &pole});
  Run(0.5f);
  EXPECT_EQ(host->chunkDetaches, 0);
}

/// One shot and what its shattering and its pay should look like.
struct ShatterCase {
  const char* name;
  /// Level kind and shot kind of the bullet, and the tag its walk decided.
  int type;
  // Set apart from the level kind because both decide the outcome: a super shot in a normal level
  // shatters obstacles and pays nothing, and a bonus shot shatters coins and pays.
  int bulletType;
  const char* hitTag;
  /// What it struck, in order: "cube" (an obstacle), "coin" or "coin target".
  std::vector<std::string> struck;
  /// The name the shattered copies take, before their index.
  const char* copies;
  // True when the pieces should have the obstacles' brown, false when they should look gold.
  bool obstacleColour;
  /// Coins that fly to the counter, and the gold paid.
  int flies;
  int gold;
};

class Shatter : public BonusShot, public ::testing::WithParamInterface<ShatterCase> {};

TEST_P(Shatter, ShardsKeepTheirOwnColourAndACoinFliesForEachPayment) {
  const ShatterCase& c = GetParam();
  engine::Object& made = scene.createObject("Bullet");
  auto& bullet = made.addComponent<BulletMove>();
  bullet.type = c.type;
  bullet.bulletType = c.bulletType;
  bullet.ResetHitTag(c.hitTag);
  float x = 50;
  for (const std::string& what : c.struck) {
    // Each object stands two units behind the one before it on the same line, so the order of the
    // list is also the order of the strikes and gives the copies their numbers.
    engine::Object& s = what == "cube"   ? PutObstacle("cube", x)
                        : what == "coin" ? Coin(x)
                                         : Put(SystemConfig::URL_TARGET_GOLD, {x, 3, -5});
    bullet.AddBlastingPointData({s.position() + glm::vec3(0.04f, 0, 0), glm::vec3(-1, 0, 0),
                                 resources.load<engine::Template>("Prefabs/Bullet/Bomb"), &s});
    x -= 2;
  }
  // At 0.2 s the shattered copies are in place but not yet blasted, so their pieces are still
  // there to be looked at.
  Run(0.2f);

  const glm::vec4 obstacle(169 / 255.0f, 120 / 255.0f, 92 / 255.0f, 1);
  for (std::size_t i = 0; i < c.struck.size(); ++i) {
    const engine::Object* copy = Find(c.copies + std::to_string(i));
    ASSERT_NE(copy, nullptr) << c.struck[i];
    // A copy needs at least two pieces, or the colour loop would pass on something that never
    // shattered.
    ASSERT_GT(copy->childCount(), 1u);
    for (std::size_t k = 0; k < copy->childCount(); ++k) {
      const auto* renderer = copy->child(k)->getComponent<engine::MeshRenderer>();
      ASSERT_NE(renderer, nullptr);
      const glm::vec4 colour = renderer->sharedMaterial()->color();
      if (c.obstacleColour)
        EXPECT_LT(glm::distance(colour, obstacle), 1e-3f) << c.struck[i] << " piece " << k;
      else
        EXPECT_GT(colour.r, 0.9f) << c.struck[i] << " piece " << k << " is not gold";
    }
  }
  EXPECT_EQ(Count(NoticeConfig::NOTICE_FLY_GOLD), c.flies);
  EXPECT_EQ(PlayerInfoManager::GetInstance().Gold(), c.gold);
}

INSTANTIATE_TEST_SUITE_P(Shooting, Shatter,
                         ::testing::Values(ShatterCase{"ASuperShotThroughTwoObstacles",
                                                       0,
                                                       1,
                                                       "Target",
                                                       {"cube", "cube"},
                                                       "fracturedObstacle_",
                                                       true,
                                                       0,
                                                       0},
                                           ShatterCase{"ABonusShotThroughTwoCoins",
                                                       1,
                                                       0,
                                                       "Gold",
                                                       {"coin", "coin"},
                                                       "fracturedGold_",
                                                       false,
                                                       2,
                                                       10},
                                           ShatterCase{"ABonusShotThroughACoinAndTheCoinTarget",
                                                       1,
                                                       0,
                                                       "Gold",
                                                       {"coin", "coin target"},
                                                       "fracturedGold_",
                                                       false,
                                                       2,
                                                       10}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BonusShot, AShotWhoseFirstHitWasNoCoinStillHidesThemAndPaysButShattersNothing) {
  engine::Object& a = Coin(50);
  engine::Object& other = scene.createObject("pole");
  // Payment goes by blast points, not by what they struck: the pole and the coin give 2 × 5 = 10.
  // Shattering depends on the first tag, which is not Gold here, so the coin is hidden without a
  // copy.
  Bullet("TargetGold", {&other, &a});
  Run(0.5f);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_EQ(Find("fracturedGold_0"), nullptr);
  EXPECT_EQ(PlayerInfoManager::GetInstance().Gold(), 10);
  EXPECT_EQ(Count(NoticeConfig::NOTICE_PLAY_GOLD_SOUND), 2);
}

// ================================ near misses ================================

/// The live stage flow with one step of pattern 1, whose one obstacle is the shipped cube.
class NearMiss : public Shooting {
 protected:
  void SetUp() override {
    Shooting::SetUp();
    auto& data = game::GameDataManager::GetInstance();
    ASSERT_TRUE(data.ReadDocument(Doc::Obstacle, "Config/obstacle", R"({"data":[
      {"type":1,"path":"cube","position":"0_0_0","scale":"1_1_1"}]})"));
    ASSERT_TRUE(data.ReadDocument(Doc::Level, "Config/level", R"({"data":[{"level":1,"data":[
      {"step":1,"obstacle_strategy":1,"obstacle_list":[{"obj_type":1,"index":0}]},
      {"step":2,"obstacle_strategy":99,"obstacle_list":[]}]}]})"));
    // Written before ReadDataFromCache, which takes the level and step from the store.
    store.setInt("level", 1);
    store.setInt("step", 1);
    PlayerInfoManager::GetInstance().ReadDataFromCache();
    StrategyManager::GetInstance().OnInit();
    // The stage is built on this notice, so the documents, the saved step and the strategies have
    // to be ready by now. Sent earlier, it would leave Beside without a cube to move.
    game::NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE);
    PutTarget();
    MakeGun();
  }
  /// The step's cube, put beside the shot line with `gap` between its surface and the line.
  void Beside(float gap) {
    // The cube's half height of 0.4 is added to the gap, so the gap is measured from its surface.
    // With the line at height 3 and a gap of 0.15 the middle goes to 3.55 and the ray passes
    // below.
    auto* obstacles = StrategyManager::GetInstance().GetCurWorkingStrategy()->getAllObstacles();
    ASSERT_TRUE(obstacles && obstacles->size() == 1u);
    const glm::vec3 line = gunRoot->position() + glm::vec3(3, 2, 0);
    (*obstacles)[0]->setPosition(glm::vec3(kObstacleRoot.x, line.y + 0.4f + gap, line.z));
  }
};

TEST_F(NearMiss, AnObstacleJustBesideTheShotLineMakesATargetHitANearMiss) {
  Beside(0.15f);
  Shoot();
  EXPECT_EQ(Bullets().front()->hitTag, "Target");
  // Counted at the shot itself, before the bullet has resolved. A gap of 0.15 counts and one of
  // 0.2 does not, so the limit lies above the first and no higher than the second.
  EXPECT_EQ(PlayerInfoManager::GetInstance().NearMiss(), 1);
  EXPECT_TRUE(game::PromptManager::nearAchieve());
}

TEST_F(NearMiss, AnObstacleAFifthOfAUnitAwayIsNotANearMiss) {
  Beside(0.2f);
  Shoot();
  EXPECT_EQ(Bullets().front()->hitTag, "Target");
  EXPECT_EQ(PlayerInfoManager::GetInstance().NearMiss(), 0);
  EXPECT_FALSE(game::PromptManager::nearAchieve());
}

TEST_F(NearMiss, AStepWithoutObstaclesHasNothingToMeasure) {
  auto& gun = *model->getComponent<Gun>();
  const glm::vec3 line = gunRoot->position() + glm::vec3(3, 2, 0);
  Beside(0.1f);
  EXPECT_NEAR(gun.CheckNearest(line, {-1, 0, 0}, 5), 0.1f, 0.01f);
  // Step 2 has an empty obstacle list, so moving there leaves the gun nothing to measure.
  StrategyManager::GetInstance().GotoLevelAndStep(1, 2);
  // -1 means that there was nothing to measure. Being smaller than any real gap, it has to be
  // ruled out before the comparison with the limit, or each shot in an empty step would be a near
  // miss; the shot below checks this.
  EXPECT_EQ(gun.CheckNearest(line, {-1, 0, 0}, 5), -1.0f);
  Shoot();
  EXPECT_EQ(PlayerInfoManager::GetInstance().NearMiss(), 0);
}

// ================================ debris behaviours ================================

TEST_F(Shooting, ResetLifetimeRemovesTheObjectThenEvenThoughItsStartSchedulesAnotherRemoval) {
  engine::Object& thing = scene.createObject("thing");
  const engine::Handle<engine::Object> alive(thing);
  Run(0.1f);
  // Called before the component has started. Its start then schedules a removal of its own, but
  // the 0.5 s set here must hold: the object is still there after 22 frames (0.44 s) and gone
  // after 27 (0.54 s).
  thing.addComponent<game::DestroyByTime>().ResetLifetime(0.5f);
  Run(0.44f);
  EXPECT_TRUE(alive);
  Run(0.1f);
  EXPECT_FALSE(alive);
}

TEST_F(Shooting, AFrameModeBodySurvivesItsFirstFrameUpdateAndGoesOnTheSecond) {
  engine::Object& body = scene.createObject("blast");
  auto& life = body.addComponent<game::DestroyByTime>();
  // A frame count of 1 gives the body two ticks, not one, because the update in the tick that
  // starts it does not use up the count.
  life.ResetFrame(1);
  const engine::Handle<engine::Object> alive(body);
  scene.tick(kFrame);  // starts and takes its first frame update
  EXPECT_TRUE(alive);
  scene.tick(kFrame);
  EXPECT_FALSE(alive);
}

// ================================ tips ================================

class Tips : public Shooting {
 protected:
  void SetUp() override {
    Shooting::SetUp();
    engine::Object& layer = scene.createObject("UIEffect");
    tip = &scene.createObject("Prompt", &layer);
    tip->addComponent<engine::ui::RectTransform>();
    text = &tip->addComponent<engine::ui::Text>();
    tip->addComponent<game::Prompt>();
    // Comes last, so that the layer handed over already holds the finished tip.
    game::PromptManager::OnInit(&layer);
  }
  float Scale() const { return tip->localScale().x; }
  engine::Object* tip = nullptr;
  engine::ui::Text* text = nullptr;
};

TEST_F(Tips, ATipGrowsHoldsShrinksAndIsEmptiedOnItsFiftiethFrame) {
  game::PromptManager::addNearMissTip();
  // Asked for twice but shown once: the near miss is a flag, not a count, and the next tip uses it
  // up.
  game::PromptManager::addNearMissTip();
  game::PromptManager::AddPrompt("+12");
  EXPECT_EQ(text->text(), "Near Miss \n+12");
  EXPECT_EQ(Scale(), 0.0f);
  std::vector<float> scales;
  for (int frame = 0; frame < 50; ++frame) {
    scene.tick(1.0f / 60.0f);
    scales.push_back(Scale());
  }
  // At 60 Hz the tip grows by 0.3 a frame, reaching 1.2 on the 4th, and holds until the 20th. It
  // then loses 0.03 a frame: 1.2 - 30 × 0.03 = 0.3 on the 50th, when the text is emptied.
  EXPECT_NEAR(scales[3], 1.2f, 1e-4f);
  EXPECT_NEAR(scales[19], 1.2f, 1e-4f);
  EXPECT_LT(scales[20], 1.2f);
  EXPECT_NEAR(scales[49], 0.3f, 1e-4f);
  EXPECT_EQ(text->text(), "");
  game::PromptManager::AddPrompt("+5");
  EXPECT_EQ(text->text(), "+5") << "the near-miss flag lasts one tip";
}

TEST_F(Tips, ATipTakesTheSameGameTimeAtEveryRefreshRate) {
  // At 60 Hz: grown to 1.2 after 4 frames, held to the 20th, 0.9 after 30, gone after 50.
  for (const test_support::RefreshRate& c : test_support::kRefreshRates) {
    game::PromptManager::AddPrompt("+7");
    float played = 0.0f;
    auto until = [&](float seconds) {
      // Stops at the frame nearest to the asked time. The half frame of slack keeps a rounding
      // error in the sum from adding a frame too many: at 60 Hz, 4 / 60 s gives exactly 4 ticks.
      while (played + c.frame / 2 < seconds) {
        scene.tick(c.frame);
        played += c.frame;
      }
    };
    until(4.0f / 60.0f);
    EXPECT_NEAR(Scale(), 1.2f, 1e-4f) << c.what;
    until(20.0f / 60.0f);
    EXPECT_NEAR(Scale(), 1.2f, 1e-4f) << c.what;
    until(30.0f / 60.0f);
    EXPECT_NEAR(Scale(), 0.9f, 1e-4f) << c.what;
    EXPECT_EQ(text->text(), "+7") << c.what;
    until(50.0f / 60.0f);
    EXPECT_EQ(text->text(), "") << c.what;
  }
}

TEST_F(Tips, ASecondTipRestartsFromNothingWithItsOwnText) {
  game::PromptManager::AddPrompt("+1");
  // After 10 frames the first tip is in its hold at 1.2. Had the second not restarted, the next
  // frame would show 1.2 again instead of the 0.3 of a first frame.
  for (int frame = 0; frame < 10; ++frame) scene.tick(1.0f / 60.0f);
  game::PromptManager::AddPrompt("+2");
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(text->text(), "+2");
  scene.tick(1.0f / 60.0f);
  EXPECT_NEAR(Scale(), 0.3f, 1e-4f);
}

TEST_F(Tips, ATipStandsLowerWhilePopYIsSet) {
  auto* rect = tip->getComponent<engine::ui::RectTransform>();
  PlayerInfoManager::GetInstance().popY = -50;
  game::PromptManager::AddPrompt("+1");
  // The tip drops by 70, from 365 to 295, while popY is -50: popY is not simply added to the
  // height.
  EXPECT_EQ(rect->anchoredPosition(), glm::vec2(-3.5f, 295.0f));
  PlayerInfoManager::GetInstance().popY = 0;
  game::PromptManager::AddPrompt("+1");
  EXPECT_EQ(rect->anchoredPosition(), glm::vec2(-3.5f, 365.0f));
}

TEST_F(Tips, ATipStandsWhereThePlaceSaysAndIsNotShownWhileHidden) {
  auto* rect = tip->getComponent<engine::ui::RectTransform>();
  struct Case {
    game::TipPlace place;
    std::string shown;
    glm::vec2 at;
  };
  const Case cases[] = {
      {game::TipPlace::Stage, "+7", {-3.5f, 365.0f}},
      {game::TipPlace::BelowPanel, "+7", {-3.5f, game::PromptManager::BELOW_PANEL_Y}},
      {game::TipPlace::Hidden, "", {-3.5f, game::PromptManager::BELOW_PANEL_Y}},
  };
  for (const Case& c : cases) {
    // The rows share one tip and run in order. The Hidden row expects the height that the
    // BelowPanel row left behind.
    game::PromptManager::SetPlace(c.place);
    game::PromptManager::AddPrompt("+7");
    EXPECT_EQ(text->text(), c.shown);
    EXPECT_EQ(rect->anchoredPosition(), c.at);
    EXPECT_EQ(game::PromptManager::LastPrompt(), "+7") << "kept for the trace either way";
  }
  game::PromptManager::SetPlace(game::TipPlace::Stage);
  game::PromptManager::AddPrompt("+8");
  game::PromptManager::SetPlace(game::TipPlace::Hidden);
  EXPECT_EQ(text->text(), "") << "a card coming up takes the running tip away";
  // Changing the place moves the tip at once, without waiting for the next prompt.
  game::PromptManager::SetPlace(game::TipPlace::BelowPanel);
  EXPECT_EQ(rect->anchoredPosition(), glm::vec2(-3.5f, game::PromptManager::BELOW_PANEL_Y));
}

// ================================ the script's shoot verb ================================

TEST_F(Shooting, TheScriptsShootVerbKeepsTheHudsFireRateAndCanShootGate) {
  game::ScriptPlayer player(scene);
  game::RegisterShootingScriptVerbs(player);
  std::string error;
  // 0.5 comes too soon after 0.1; at 2.0 the stage does not allow shooting; at 2.5 the fire
  // interval that the stage's reset began at 2.2 has not passed; 3.2 has a bad tag.
  ASSERT_TRUE(
      player.Load("0.1 shoot 0\n0.5 shoot 1\n1.0 shoot 1\n2.0 shoot 0\n"
                  "2.2 notice NOTICE_RESET_NEXT_FIRE_TIME\n2.5 shoot 0\n3.1 shoot 0\n"
                  "3.2 shoot 2\n",
                  error))
      << error;
  // Runs in the input phase and sets the gate before the player looks at it, so a verb due in this
  // frame sees the value for this frame. The gate is shut from 1.9 to 2.1 s, around the shot at
  // 2.0.
  scene.addSystem(engine::Phase::Input, [&](float) {
    const double now = scene.clock().time;
    SystemConfig::canShoot = now < 1.9 || now > 2.1;
    player.Update();
  });
  Run(3.5f);
  std::vector<int> shots;
  for (const auto& [id, tag] : posted)
    if (id == NoticeConfig::NOTICE_SHOOT) shots.push_back(tag);
  // The shots at 0.1, 1.0 and 3.1 s get through. The one at 3.1 comes 0.9 s after the reset at
  // 2.2, while 0.3 s after it was too soon.
  EXPECT_EQ(shots, (std::vector<int>{0, 1, 0}));
  // The bad tag does not make Load fail; it is reported with its line number, counted from 1, and
  // posts no shot.
  EXPECT_TRUE(Logged("script line 8: the shot tag '2' is not 0 or 1"));
}

// ================================ the shipped templates ================================

TEST_F(Shooting, EveryObstacleHasAShatteredCopyThatCoversIt) {
  std::string text;
  ASSERT_TRUE(resources.readFile("Config/obstacle.json", text));
  const auto config = nlohmann::json::parse(text);
  float x = 0.0f;
  for (const auto& entry : config["data"]) {
    const std::string name = entry["path"];
    // Ten units apart, so a ray that starts 5 units in front of one obstacle and is 5 long cannot
    // reach its neighbour.
    x -= 10.0f;
    engine::Object& original = Put("Prefabs/Obstacle/" + name, glm::vec3(x, 0, 0));
    // The copy stands 20 units aside in z. Original and copy do not overlap, and a point on one is
    // carried over to the other by adding 20.
    engine::Object& copy = Put("Prefabs/Obstacle/Fractured/" + name, glm::vec3(x, 0, 20));
    const auto* kit = copy.getComponent<engine::Fracturable>();
    ASSERT_NE(kit, nullptr) << name;
    ASSERT_GT(kit->chunkCount(), 1u) << name;
    for (std::size_t i = 0; i < kit->chunkCount(); ++i)
      EXPECT_EQ(kit->chunk(i)->object().tag(), "ObstacleFragment") << name;
    // Wherever a shot meets the obstacle, a blast from there finds a piece of its copy.
    int struck = 0;
    std::vector<std::string> missed;
    for (float y = -1.2f; y <= 1.2f; y += 0.1f)
      for (float z = -0.9f; z <= 0.9f; z += 0.1f) {
        const auto hit = world.raycast(glm::vec3(x + 5, y, z), {-1, 0, 0}, 5.0f);
        // Grid points that miss the obstacle's outline say nothing about the copy, so they are
        // left out.
        if (!hit || hit->object.get() != &original) continue;
        ++struck;
        // The ray starts where the shot struck, moved over to the copy, and looks 2 units ahead.
        // It has to find a chunk of this very copy; a gap there would leave a hit with no piece to
        // break.
        const auto chunk =
            engine::firstChunkAlongRay(scene, hit->point + glm::vec3(0, 0, 20), {-1, 0, 0}, 2.0f);
        if (!chunk || chunk->chunk->owner() != kit)
          missed.push_back(fmt::format("({:.1f}, {:.1f})", y, z));
      }
    // Without this a grid that never met the obstacle would pass with an empty list of misses.
    EXPECT_GT(struck, 0) << name;
    EXPECT_TRUE(missed.empty()) << name << " at (y, z) "
                                << fmt::format("{}", fmt::join(missed, " "));
  }
}

TEST_F(Shooting, EveryTargetAndCoinShattersIntoPiecesTaggedForTheWalk) {
  // The pieces of a target keep the tag of the whole, so a ray that meets a single chunk still
  // counts as reaching the target. Coin pieces are marked as fragments instead.
  const std::pair<std::string, const char*> expected[] = {
      {"Prefabs/Target/target_1", "Target"},         {"Prefabs/Target/target_2", "Target"},
      {"Prefabs/Target/target_3", "Target"},         {"Prefabs/Target/target_4", "Target"},
      {"Prefabs/Target/target_5", "Target"},         {"Prefabs/Target/target_6", "Target"},
      {"Prefabs/Target/target_7", "Target"},         {"Prefabs/Target/target_8", "Target"},
      {SystemConfig::URL_TARGET_GOLD, "TargetGold"}, {SystemConfig::URL_GOLD, "GoldFragment"}};
  float x = 0.0f;
  for (const auto& [path, tag] : expected) {
    x -= 10.0f;
    engine::Object& made = Put(path, glm::vec3(x, 0, 0));
    const auto* kit = made.getComponent<engine::Fracturable>();
    ASSERT_NE(kit, nullptr) << path;
    for (std::size_t i = 0; i < kit->chunkCount(); ++i)
      EXPECT_EQ(kit->chunk(i)->object().tag(), tag) << path;
    if (path.starts_with("Prefabs/Target")) {
      // The shot line runs through a target's middle.
      const auto hit = engine::firstChunkAlongRay(scene, glm::vec3(x + 5, 0, 0), {-1, 0, 0}, 6.0f);
      EXPECT_TRUE(hit && hit->chunk->owner() == kit) << path;
    }
  }
  // A bullet needs its BulletMove and the blast body its rigid body from the template itself, so a
  // template that lost either is caught here.
  EXPECT_TRUE(resources.load<engine::Template>("Prefabs/Bullet/Bullet10")
                  ->root()
                  .getComponent<BulletMove>());
  EXPECT_TRUE(resources.load<engine::Template>("Prefabs/Bullet/Bomb")
                  ->root()
                  .getComponent<engine::RigidBody>());
}

}  // namespace
