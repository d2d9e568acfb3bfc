/*
 * Cuts shapes into chunk objects and breaks them off in a physics scene stepped by hand. Chunks
 * start out kinematic and held by their Fracturable; a collision, a direct applyImpact or an
 * explosion frees them, and callbacks go by name to a Receiver object, whose Listener records them
 * for the tests to count. Detaching shows at once, while the velocities a blow gives are read
 * after at least one tick. The last tests build the same objects from JSON templates.
 */
#include "engine/fracture/fracture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_components.h"
#include "engine/render/render_components.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

constexpr float kStep = 0.02f;

// Records the kit's callbacks it receives, by method name.
class Listener : public Cloneable<Listener, Behaviour> {
 public:
  struct Call {
    std::string method;
    ChunkDetachInfo info;
  };
  std::vector<Call> calls;
  int count(std::string_view method) const {
    int n = 0;
    for (const Call& c : calls) n += c.method == method;
    return n;
  }
  /// The info of the first call of `method`.
  const ChunkDetachInfo& first(std::string_view method) const {
    for (const Call& c : calls)
      if (c.method == method) return c.info;
    // A static empty info lets a reference be returned when nothing matches, so a test meets an
    // empty chunk and not a dangling reference.
    static const ChunkDetachInfo none;
    return none;
  }

 protected:
  bool receiveMessage(std::string_view method, const std::any& argument) override {
    const auto* info = std::any_cast<ChunkDetachInfo>(&argument);
    // any_cast on a pointer yields null for another type; such a message is refused and not
    // counted.
    if (!info) return false;
    calls.push_back({std::string(method), *info});
    return true;
  }
};

// Collects the log lines that are not Info for as long as it lives. The sink is global and
// captures this, so the object must stay where it is and two must not overlap; the destructor
// removes the sink before the lines go.
class WarningLog {
 public:
  WarningLog() {
    log::setSink([this](log::Severity severity, std::string_view line) {
      if (severity != log::Severity::Info) lines.emplace_back(line);
    });
  }
  ~WarningLog() { log::setSink({}); }
  bool mentions(std::string_view text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// A disc across x with its faces at x = ±0.1. Two rings of 8 pieces make 9 chunks: number 0 in the
// middle and one ring of 8 around it. The callbacks differ by event: a blow that breaks something
// off, a blow on a chunk already free, and each single chunk that comes off.
FractureDesc targetDesc() {
  FractureDesc desc;
  desc.parts = {
      DiscCut{.radius = 0.6f, .thickness = 0.2f, .pieces = 8, .rings = 2, .axis = FractureAxis::X}};
  desc.chunkTag = "Target";
  desc.mass = 2.0f;
  desc.impactThreshold = 2.0f;
  desc.chunkLifetime = 1.0f;
  desc.onDetach = {"Receiver", "ChunkDetach"};
  desc.onFreeDetach = {"Receiver", "FreeDetach"};
  desc.onEveryChunkDetach = {"Receiver", "OnEveryChunkDetach"};
  return desc;
}

class FractureTest : public ::testing::Test {
 protected:
  Fracturable& target(glm::vec3 at = glm::vec3(0.0f), FractureDesc desc = targetDesc()) {
    Object& object = scene.createObject("target");
    object.setPosition(at);
    return addFracturable(object, desc);
  }
  // A 10 kg ball flying toward −x at `speed`, just in front of the target's face.
  RigidBody& striker(float speed, glm::vec3 at = glm::vec3(0.4f, 0.0f, 0.0f)) {
    // At x = 0.4 with a radius of 0.2 the ball leaves a gap of 0.1 to the face; at speed 6 it
    // covers 0.12 in one step, enough to meet it.
    Object& ball = scene.createObject("ball");
    ball.setPosition(at);
    ball.addComponent<SphereCollider>(SphereColliderDesc{.radius = 0.2f});
    auto& body = ball.addComponent<RigidBody>(RigidBodyDesc{.mass = 10.0f});
    scene.tick(kStep);  // the ball joins the world
    body.setVelocity(glm::vec3(-speed, 0.0f, 0.0f));
    return body;
  }
  void run(float seconds) {
    // The 1e-4 margin absorbs the rounding of repeated addition: 0.2 s takes 10 ticks, without an
    // 11th for a sum just short of 0.2.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) scene.tick(kStep);
  }
  std::vector<FractureChunk*> chunksOf(const Fracturable& fracturable) {
    std::vector<FractureChunk*> all;
    for (std::size_t i = 0; i < fracturable.chunkCount(); ++i) all.push_back(fracturable.chunk(i));
    return all;
  }

  // Declared first because the members below are initialised from it; their order also attaches
  // the physics world before the first object is created.
  Scene scene;
  PhysicsWorld& world = PhysicsWorld::attach(scene);
  Listener& receiver = scene.createObject("Receiver").addComponent<Listener>();
};

// --- cutting ---

struct CutCase {
  const char* name;
  std::vector<FracturePart> parts;
  std::size_t chunks;
  // The box every chunk's mesh must stay within, in the object's space.
  glm::vec3 bound;
};

class Cutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cutting, CutsEachShapeIntoItsChunksWhichStayInsideItAndShareTheMass) {
  const CutCase& c = GetParam();
  Object object("piece");
  object.setTag("Obstacle");
  FractureDesc desc;
  desc.parts = c.parts;
  desc.mass = 3.0f;
  Fracturable& made = addFracturable(object, desc);

  ASSERT_EQ(made.chunkCount(), c.chunks);
  EXPECT_EQ(made.heldChunkCount(), c.chunks);
  float mass = 0.0f;
  for (std::size_t i = 0; i < made.chunkCount(); ++i) {
    const Object& chunk = made.chunk(i)->object();
    EXPECT_EQ(chunk.tag(), "Obstacle");
    const auto* body = chunk.getComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic());
    mass += body->mass();
    const auto* filter = chunk.getComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh() && !filter->mesh()->empty());
    EXPECT_NE(chunk.getComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(chunk.getComponent<BoxCollider>(), nullptr);
    // Faces point out of their chunk, so that they are drawn from outside.
    const Mesh& mesh = *filter->mesh();
    for (std::size_t t = 0; t < mesh.indices().size(); t += 3) {
      const glm::vec3 a = mesh.positions()[mesh.indices()[t]];
      const glm::vec3 b = mesh.positions()[mesh.indices()[t + 1]];
      const glm::vec3 d = mesh.positions()[mesh.indices()[t + 2]];
      // The sum minus three centres is three times the way from the mesh's centre to the
      // triangle's middle. A positive product with the winding normal means the face looks
      // outward; a triangle without area gives 0 and fails too.
      ASSERT_GT(glm::dot(glm::cross(b - a, d - a), a + b + d - 3.0f * mesh.center()), 0.0f)
          << "chunk " << i << " triangle " << t / 3;
    }
    // Vertices are stored relative to their chunk; its local matrix brings them into the object's
    // space, where the bound is given. The 1e-4 allows for rounding.
    const glm::mat4 toObject = chunk.localMatrix();
    for (const glm::vec3& p : mesh.positions()) {
      const glm::vec3 q = glm::vec3(toObject * glm::vec4(p, 1.0f));
      ASSERT_TRUE(glm::all(glm::lessThanEqual(glm::abs(q), c.bound + 1e-4f)))
          << "chunk " << i << " reaches (" << q.x << ", " << q.y << ", " << q.z << ")";
    }
  }
  EXPECT_NEAR(mass, 3.0f, 1e-3f);
}

// A disc with one ring gives its piece count; more rings add a middle piece, per layer: 2 * (1 + 2
// * 6) = 26. A box gives the product of its grid, 1 * 2 * 3 = 6, and a ball twice its pieces.
// Bounds are half extents: for the two parts, y reaches 0.5 + 0.15 = 0.65 through the box, x and z
// 0.2 through the disc.
INSTANTIATE_TEST_SUITE_P(
    Fracture, Cutting,
    ::testing::Values(
        CutCase{
            "DiscWedges", {DiscCut{.radius = 1, .thickness = 0.2f, .pieces = 8}}, 8, {1, 0.1f, 1}},
        CutCase{"DiscAlongXWithABullseyeAndTwoLayers",
                {DiscCut{.radius = 0.5f,
                         .thickness = 0.4f,
                         .pieces = 6,
                         .rings = 3,
                         .layers = 2,
                         .axis = FractureAxis::X}},
                2 * (1 + 2 * 6),
                {0.2f, 0.5f, 0.5f}},
        CutCase{"JitteredBoxGrid",
                {BoxCut{.size = {0.6f, 1.2f, 1.8f}, .grid = {1, 2, 3}, .jitter = 0.3f}},
                6,
                {0.3f, 0.6f, 0.9f}},
        CutCase{"BallAlongZ",
                {SphereCut{.radius = 0.45f, .pieces = 5, .axis = FractureAxis::Z}},
                10,
                glm::vec3(0.45f)},
        CutCase{"TwoPartsOffCentre",
                {BoxCut{.size = glm::vec3(0.3f), .grid = {1, 1, 1}, .center = {0, 0.5f, 0}},
                 DiscCut{.radius = 0.2f, .thickness = 0.1f, .pieces = 3, .center = {0, -0.5f, 0}}},
                4,
                {0.2f, 0.65f, 0.2f}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FractureDescs, BadValuesAreLoggedAndReplaced) {
  const WarningLog log;
  Object object("odd");
  FractureDesc desc;
  desc.parts = {DiscCut{.radius = -1.0f, .pieces = 1}};
  desc.mass = 0.0f;
  Fracturable& made = addFracturable(object, desc);
  EXPECT_EQ(made.chunkCount(), 3u);
  EXPECT_TRUE(log.mentions("the radius -1"));
  EXPECT_TRUE(log.mentions("the piece count 1"));
  EXPECT_TRUE(log.mentions("the mass 0"));
}

// --- breaking ---

TEST_F(FractureTest, AFastBodyBreaksOffTheChunkItMeetsAndTheCallbackComesOnce) {
  Fracturable& made = target();
  const std::size_t all = made.chunkCount();
  striker(6.0f);
  run(0.2f);

  ASSERT_EQ(receiver.count("ChunkDetach"), 1);
  const ChunkDetachInfo& info = receiver.first("ChunkDetach");
  ASSERT_TRUE(info.chunk && info.other);
  EXPECT_TRUE(info.chunk->detached());
  EXPECT_EQ(info.other->name(), "ball");
  EXPECT_GE(info.impactSpeed, 2.0f);
  EXPECT_EQ(made.heldChunkCount(), all - 1);
  EXPECT_FALSE(info.chunk->object().getComponent<RigidBody>()->isKinematic());
  EXPECT_EQ(receiver.count("OnEveryChunkDetach"), 1);
}

TEST_F(FractureTest, ASlowBodyBreaksNothing) {
  Fracturable& made = target();
  // Half the threshold of 2. The ball crosses the gap of 0.1 in about 0.1 s, well within the run,
  // so silence means that the contact was too weak, not that it was missed.
  striker(1.0f);
  run(0.5f);
  EXPECT_TRUE(receiver.calls.empty());
  EXPECT_EQ(made.heldChunkCount(), made.chunkCount());
}

TEST_F(FractureTest, AnImpactBreaksOffTheChunksWithinItsRadiusAndCallsBackOncePerBlow) {
  FractureDesc desc = targetDesc();
  desc.parts = {BoxCut{.size = {0.2f, 3.0f, 0.6f}, .grid = {1, 5, 1}}};
  Fracturable& made = target(glm::vec3(0.0f), desc);
  // The pieces are 0.6 high with middles from y = -1.2 to 1.2, so number 4 is the top one. The
  // blow lands on its face at x = 0.1, about 0.61 from the middle of number 3 and 1.2 from that of
  // number 2, which a radius of 1.0 leaves out.
  FractureChunk* top = made.chunk(4);
  const glm::vec3 at = top->object().position() + glm::vec3(0.1f, 0.0f, 0.0f);

  top->applyImpact(at, glm::vec3(-1, 0, 0), 40.0f, 1.0f);

  EXPECT_EQ(receiver.count("ChunkDetach"), 1);
  EXPECT_EQ(receiver.first("ChunkDetach").chunk.get(), top);
  // Chunk middles stand 0.6 apart: the struck one and its neighbour are within 1.0.
  EXPECT_EQ(receiver.count("OnEveryChunkDetach"), 2);
  EXPECT_TRUE(made.chunk(3)->detached());
  EXPECT_FALSE(made.chunk(2)->detached());
  scene.tick(kStep);
  EXPECT_LT(top->object().getComponent<RigidBody>()->velocity().x, -1.0f);

  // The chunk is free already, so this blow is reported as FreeDetach and leaves the ChunkDetach
  // count alone.
  top->applyImpact(at, glm::vec3(-1, 0, 0), 40.0f);
  EXPECT_EQ(receiver.count("ChunkDetach"), 1);
  EXPECT_EQ(receiver.count("FreeDetach"), 1);
}

TEST_F(FractureTest, AnExplosionBreaksOffWhatItReachesAndPushesFreeChunksOnlyWhenAsked) {
  Fracturable& made = target();
  const glm::vec3 blast(0.5f, 0, 0);
  // The blast stands in front of the disc and reaches 5, past the farthest chunk, so the whole
  // disc comes off toward -x. No single chunk was struck, hence no ChunkDetach.
  made.explode(blast, 200.0f, 5.0f);
  EXPECT_EQ(made.heldChunkCount(), 0u);
  EXPECT_EQ(receiver.count("OnEveryChunkDetach"), static_cast<int>(made.chunkCount()));
  EXPECT_EQ(receiver.count("ChunkDetach"), 0);
  run(0.1f);
  RigidBody& body = *made.chunk(0)->object().getComponent<RigidBody>();
  const float flying = body.velocity().x;
  EXPECT_LT(flying, -1.0f);

  // Without the last argument the same blast leaves free chunks nearly as they were; with true it
  // adds more than 3 to their speed toward -x.
  made.explode(blast, 200.0f, 5.0f);
  scene.tick(kStep);
  EXPECT_NEAR(body.velocity().x, flying, 0.5f);
  made.explode(blast, 200.0f, 5.0f, true);
  scene.tick(kStep);
  EXPECT_LT(body.velocity().x, flying - 3.0f);
}

TEST_F(FractureTest, FreeChunksFallAndGoAfterTheirLifetimeWhileHeldOnesStay) {
  Fracturable& made = target(glm::vec3(0, 5, 0));
  FractureChunk* struck = made.chunk(1);
  const Handle<Object> freed(struck->object());
  const Handle<Object> held(made.chunk(2)->object());
  const float heldAt = held->position().y;
  struck->applyImpact(freed->position(), glm::vec3(-1, 0, 0), 1.0f);

  run(0.5f);
  ASSERT_TRUE(freed);
  EXPECT_LT(freed->position().y, 4.0f);
  EXPECT_NEAR(held->position().y, heldAt, 1e-4f);
  // Brings the total to 1.1 s, past the chunkLifetime of 1 s, which does not run for a chunk still
  // held.
  run(0.6f);
  EXPECT_FALSE(freed);
  EXPECT_TRUE(held);
}

TEST_F(FractureTest, ChunksGoWithTheirObject) {
  Fracturable& made = target();
  const Handle<Object> freed(made.chunk(0)->object());
  const Handle<Object> held(made.chunk(1)->object());
  made.chunk(0)->applyImpact(freed->position(), glm::vec3(-1, 0, 0), 1.0f);
  scene.destroy(made.object());
  // One tick is far below the lifetime, so the freed chunk goes because of its owner and not by
  // age.
  scene.tick(kStep);
  EXPECT_FALSE(freed);
  EXPECT_FALSE(held);
}

TEST_F(FractureTest, ChunksOfOneObjectDoNotBreakEachOtherOff) {
  Fracturable& made = target();
  // The middle piece, flung through its neighbours.
  FractureChunk* middle = made.chunk(0);
  // z lies in the plane of the disc, so the piece is driven straight into the ring around it, and
  // still no other chunk may come off.
  middle->applyImpact(middle->object().position(), glm::vec3(0, 0, 1), 400.0f);
  run(0.3f);
  EXPECT_EQ(made.heldChunkCount(), made.chunkCount() - 1);
  EXPECT_EQ(receiver.count("ChunkDetach"), 1);
}

TEST_F(FractureTest, ACallbackToAMissingObjectIsLoggedAndTheChunkStillBreaks) {
  const WarningLog log;
  Fracturable& made = target();
  made.setDetachCallback("Nobody", "ChunkDetach");
  made.chunk(0)->applyImpact(glm::vec3(0.1f, 0, 0), glm::vec3(-1, 0, 0), 1.0f);
  EXPECT_TRUE(made.chunk(0)->detached());
  EXPECT_TRUE(log.mentions("no active object has that name"));
}

// --- looking along a ray ---

TEST_F(FractureTest, TheFirstChunkAlongARayIsFoundFromItsSurfaceThroughOtherColliders) {
  Fracturable& made = target(glm::vec3(-3, 0, 0));
  Object& wall = scene.createObject("wall");
  wall.setPosition(glm::vec3(-1, 0, 0));
  wall.addComponent<BoxCollider>();

  // No tick has run, so the search must find colliders added a moment ago. It passes through the
  // wall at x = -1 and meets the disc's near face at -3 + 0.1 = -2.9.
  const auto fromGun = firstChunkAlongRay(scene, glm::vec3(5, 0, 0), glm::vec3(-1, 0, 0));
  ASSERT_TRUE(fromGun);
  EXPECT_EQ(fromGun->chunk->owner(), &made);
  EXPECT_NEAR(fromGun->point.x, -2.9f, 0.03f);

  const auto fromSurface = firstChunkAlongRay(scene, fromGun->point, glm::vec3(-1, 0, 0));
  ASSERT_TRUE(fromSurface);
  EXPECT_EQ(fromSurface->chunk, fromGun->chunk);

  EXPECT_FALSE(firstChunkAlongRay(scene, glm::vec3(5, 3, 0), glm::vec3(-1, 0, 0)));
  EXPECT_FALSE(firstChunkAlongRay(scene, glm::vec3(5, 0, 0), glm::vec3(1, 0, 0)));
}

// --- templates ---

class FractureTemplates : public FractureTest {
 protected:
  // Once for the suite: the component types must be registered before a template names them.
  static void SetUpTestSuite() {
    registerPhysicsComponents();
    registerRenderComponents();
    registerFractureComponents();
  }
  std::unique_ptr<Object> read(const nlohmann::json& data) {
    // The data is already parsed; the file name is there for log messages to quote. Both locals
    // are gone on return, so the object built must not hold on to them.
    Resources resources(".");
    const std::string file = "test.object.json";
    return readObject(data, ReadContext{resources, file});
  }
};

TEST_F(FractureTemplates, ATemplateBuildsItsChunksOnceAndEveryCopyBreaksOnItsOwn) {
  const auto prototype = read(nlohmann::json::parse(R"({
    "name": "target_1", "tag": "Target",
    "components": [ { "type": "Fracturable", "shape": "disc", "radius": 0.6, "thickness": 0.2,
      "pieces": 8, "rings": 3, "axis": "x", "colors": ["#e84a5f", "#ffffff"], "mass": 2,
      "onDetach": { "object": "Receiver", "method": "ChunkDetach" } } ] })"));
  ASSERT_TRUE(prototype);
  const auto* fracturable = prototype->getComponent<Fracturable>();
  ASSERT_NE(fracturable, nullptr);
  EXPECT_EQ(fracturable->chunkCount(), 1u + 2u * 8u);
  const auto colour = [&](std::size_t i) {
    return fracturable->chunk(i)->object().getComponent<MeshRenderer>()->sharedMaterial()->color();
  };
  EXPECT_EQ(colour(0), glm::vec4(0xe8 / 255.0f, 0x4a / 255.0f, 0x5f / 255.0f, 1.0f));
  EXPECT_EQ(colour(1), glm::vec4(1.0f));
  // Colours go by ring and then start over: number 0, the middle, has the first, 1 to 8 the
  // second, and 9 opens the outer ring with the first again.
  EXPECT_EQ(colour(9), colour(0));

  Fracturable& first = *scene.instantiate(*prototype).getComponent<Fracturable>();
  Fracturable& second = *scene.instantiate(*prototype).getComponent<Fracturable>();
  // With its callback cleared the second copy breaks unreported, so the one ChunkDetach below
  // comes from the first; the copies do not share their callbacks.
  second.setDetachCallback("", "");
  second.object().setPosition(glm::vec3(0, 3, 0));
  scene.tick(kStep);

  first.chunk(0)->applyImpact(glm::vec3(0.1f, 0, 0), glm::vec3(-1, 0, 0), 1.0f);
  second.chunk(0)->applyImpact(glm::vec3(0.1f, 3, 0), glm::vec3(-1, 0, 0), 1.0f);
  EXPECT_EQ(first.heldChunkCount(), first.chunkCount() - 1);
  EXPECT_EQ(second.heldChunkCount(), second.chunkCount() - 1);
  EXPECT_EQ(receiver.count("ChunkDetach"), 1);
  EXPECT_EQ(prototype->getComponent<Fracturable>()->heldChunkCount(), fracturable->chunkCount());
}

TEST_F(FractureTemplates, BadMembersAreLoggedWithTheFileAndAnUnknownShapeLeavesTheKitOut) {
  const WarningLog log;
  const auto odd = read(nlohmann::json::parse(R"({ "name": "odd", "components": [
    { "type": "Fracturable", "shape": "box", "grid": [2, "x", 1], "colour": "red" } ] })"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->getComponent<Fracturable>()->chunkCount(), 8u);
  EXPECT_TRUE(log.mentions("test.object.json"));
  EXPECT_TRUE(log.mentions("'grid'"));
  EXPECT_TRUE(log.mentions("no member 'colour'"));

  const auto wrong = read(nlohmann::json::parse(
      R"({ "name": "wrong", "components": [ { "type": "Fracturable", "shape": "cone" } ] })"));
  ASSERT_TRUE(wrong);
  // An unknown shape drops the component but keeps the object, and no chunk children are left
  // behind.
  EXPECT_EQ(wrong->getComponent<Fracturable>(), nullptr);
  EXPECT_EQ(wrong->childCount(), 0u);
  EXPECT_TRUE(log.mentions("'cone'"));
}

}  // namespace
}  // namespace engine
