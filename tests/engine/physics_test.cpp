/*
 * Drives the physics world through small scenes and compares ray hits, contacts and body motion
 * with values worked out by hand. PhysicsTest holds one scene with its world attached: box and
 * ball put colliders in it, shot casts a ray down the track and leaves the details in the shared
 * `hits`, and run advances the scene in fixed steps. Ray casts must see transforms as they stand
 * now, even without a tick, while contacts and motion are read after ticks. ContactProbe gathers
 * the callbacks and WarningLog the logged refusals. Later tests cover cloning, components read
 * from JSON and the lookup of a scene's world.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Seconds per tick, so 50 ticks make a second. The expected velocities below are worked out from
// the same constant.
constexpr float kStep = 0.02f;
// The way the gun fires.
const glm::vec3 kDownTrack(-1.0f, 0.0f, 0.0f);

// Collects the log's warning and error lines while it lives.
class WarningLog {
 public:
  // The sink keeps a pointer to this object, so the destructor has to take it out again before
  // `lines` is gone, and the object must stay where it was built.
  WarningLog() {
    log::setSink([this](log::Severity severity, std::string_view line) {
      // The line arrives as a view, so it is copied into a string that outlives the call.
      if (severity != log::Severity::Info) lines.emplace_back(line);
    });
  }
  ~WarningLog() { log::setSink({}); }
  std::vector<std::string> lines;
};

// Counts what the physics world tells its object.
class ContactProbe : public Cloneable<ContactProbe, Behaviour>, public ContactListener {
 public:
  void onCollisionEnter(const Collision& collision) override {
    ++enters;
    firstEnter = collision;
  }
  void onCollisionStay(const Collision&) override { ++stays; }
  void onCollisionExit(const Collision& collision) override {
    ++exits;
    lastExit = collision;
  }
  // Names are stored instead of pointers, so the record stays readable after the other object is
  // destroyed. Repeats are kept, which lets a test see a trigger that fires twice.
  void onTriggerEnter(Collider& other) override { triggerEnters.push_back(other.object().name()); }
  void onTriggerExit(Collider& other) override { triggerExits.push_back(other.object().name()); }

  int enters = 0;
  int stays = 0;
  int exits = 0;
  // Overwritten on each enter, so it is the first one only while `enters` is 1; FallingBody checks
  // that count next to it.
  Collision firstEnter;
  Collision lastExit;
  std::vector<std::string> triggerEnters;
  std::vector<std::string> triggerExits;
};

class PhysicsTest : public ::testing::Test {
 protected:
  // `position` is in world space even under a parent, while `size` is in the object's own space
  // and grows with the scale above it. The parent is given at creation, so the position is set
  // with the parent already in place.
  Object& box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
              Object* parent = nullptr) {
    Object& made = scene.createObject(name, parent);
    made.setPosition(position);
    made.addComponent<BoxCollider>(BoxColliderDesc{.size = size});
    return made;
  }
  Object& ball(const std::string& name, glm::vec3 position, float radius) {
    Object& made = scene.createObject(name);
    made.setPosition(position);
    made.addComponent<SphereCollider>(SphereColliderDesc{.radius = radius});
    return made;
  }
  // Names of what a shot from the origin toward -x over the track's 27 units hits, nearest first.
  std::vector<std::string> shot(RayOptions options = {}) {
    // The hits go into the fixture's `hits`, replacing those of the last shot, so a test can call
    // shot() for the names and then look at distances or colliders in `hits`.
    world.raycastAll(glm::vec3(0.0f), kDownTrack, 27.0f, hits, options);
    std::vector<std::string> names;
    for (const RayHit& hit : hits) names.push_back(hit.object->name());
    return names;
  }
  void run(float seconds) {
    // Adding 0.02 repeatedly gathers rounding error, and the margin of 1e-4 keeps that from adding
    // a step: run(0.1f) ticks at t = 0, 0.02, 0.04, 0.06 and 0.08, then stops near 0.1.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) scene.tick(kStep);
  }

  // Must be declared before `world`, whose initializer attaches a world to this scene.
  Scene scene;
  PhysicsWorld& world = PhysicsWorld::attach(scene);
  std::vector<RayHit> hits;
};

// --- ray casts ---

struct Layout {
  // Becomes the test's name through the lambda at the end of the suite, so it may hold only
  // letters, digits and underscores and must differ from the others in its suite.
  const char* name;
  // Shapes in the order they are made: 'b' a cube of edge `extent`, 's' a sphere of
  // radius `extent`, centred at (x, 0, 0).
  struct Piece {
    char shape;
    float x;
    float extent;
  };
  std::vector<Piece> pieces;
  std::vector<int> expectedOrder;  // indices into pieces, nearest first
};

class RaycastAllLayouts : public PhysicsTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(RaycastAllLayouts, ReturnsEveryColliderAlongTheRayNearestFirst) {
  const Layout& layout = GetParam();
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    const auto& piece = layout.pieces[i];
    // Each object is named after its index in `pieces`, so the expected order can be compared with
    // the names that shot() returns.
    const std::string name = std::to_string(i);
    if (piece.shape == 'b')
      box(name, {piece.x, 0, 0}, glm::vec3(piece.extent));
    else
      ball(name, {piece.x, 0, 0}, piece.extent);
  }
  std::vector<std::string> expected;
  for (int i : layout.expectedOrder) expected.push_back(std::to_string(i));
  ASSERT_EQ(shot(), expected);
  for (std::size_t k = 0; k < hits.size(); ++k) {
    const auto& piece = layout.pieces[layout.expectedOrder[k]];
    // The ray travels toward -x, so it meets the side with the larger x: half an edge from a
    // cube's centre, a full radius from a sphere's. A cube of edge 1 at -20 is met at -19.5, a
    // distance of 19.5, and the normal points back at the gun along +x.
    const float nearFace =
        piece.shape == 'b' ? piece.x + 0.5f * piece.extent : piece.x + piece.extent;
    EXPECT_NEAR(hits[k].distance, -nearFace, 2e-3f);
    EXPECT_NEAR(hits[k].point.x, nearFace, 2e-3f);
    EXPECT_NEAR(hits[k].normal.x, 1.0f, 1e-3f);
  }
}

// Order goes by the near face, not by the centre or the order of creation. In OverlappingColliders
// the near faces lie at 4, 5 and 6.5, although the first two share a centre. In the last layout
// the cube at 5 is behind the origin, and the one at -40 starts at 39.5, past the ray's 27.
INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastAllLayouts,
    ::testing::Values(
        Layout{"BoxesMadeFarthestFirst", {{'b', -20, 1}, {'b', -12, 1}, {'b', -4, 1}}, {2, 1, 0}},
        Layout{"SpheresAndBoxesMixed",
               {{'s', -9, 1}, {'b', -3, 2}, {'s', -15, 0.5f}, {'b', -24, 1}},
               {1, 0, 2, 3}},
        Layout{"OverlappingColliders", {{'b', -6, 4}, {'s', -6, 1}, {'b', -7, 1}}, {0, 1, 2}},
        Layout{"BehindTheGunAndPastTheTrackAreLeftOut",
               {{'b', 5, 1}, {'s', -10, 1}, {'b', -40, 1}},
               {1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PhysicsTest, RaycastReturnsTheNearestHitOrNone) {
  box("far", {-12, 0, 0});
  ball("near", {-5, 0, 0}, 1.0f);
  // The direction is not of unit length, yet the distance must come out in world units: the sphere
  // at -5 with radius 1 is met at 4, not at 4/3.
  const auto nearest = world.raycast(glm::vec3(0.0f), glm::vec3(-3, 0, 0), 27.0f);
  ASSERT_TRUE(nearest);
  EXPECT_EQ(nearest->object->name(), "near");
  EXPECT_NEAR(nearest->distance, 4.0f, 2e-3f);
  // The near surface is at 4.0, so a ray of 3.9 ends just short of it.
  EXPECT_FALSE(world.raycast(glm::vec3(0.0f), kDownTrack, 3.9f));
  EXPECT_FALSE(world.raycast(glm::vec3(0.0f), glm::vec3(0, 1, 0), 27.0f));
}

struct InsideCase {
  const char* name;
  char shape;  // 'b' box, 's' sphere, 'c' a box that is part of a body
};

class RayFromInside : public PhysicsTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(RayFromInside, MissesTheColliderItStartsInButHitsTheOneBehind) {
  // Slightly off the centre at -5 but well inside each shape: the box reaches from -6.5 to -3.5,
  // and the point is about 0.22 from the centre of a sphere of radius 1.5.
  const glm::vec3 start(-5.0f, 0.2f, 0.1f);
  if (GetParam().shape == 's') {
    ball("around", {-5, 0, 0}, 1.5f);
  } else if (GetParam().shape == 'b') {
    box("around", {-5, 0, 0}, glm::vec3(3.0f));
  } else {
    Object& body = box("around", {-5, 0, 0}, glm::vec3(3.0f));
    body.addComponent<RigidBody>(RigidBodyDesc{.isKinematic = true});
  }
  box("behind", {-10, 0, 0});
  const auto hit = world.raycast(start, kDownTrack, 27.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "behind");
  // The surrounding collider must be missing from the full list too, not reported at distance 0 or
  // by its far side. One hit remains, the box behind.
  world.raycastAll(start, kDownTrack, 27.0f, hits);
  EXPECT_EQ(hits.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Physics, RayFromInside,
                         ::testing::Values(InsideCase{"Box", 'b'}, InsideCase{"Sphere", 's'},
                                           InsideCase{"BoxOfABody", 'c'}),
                         [](const auto& test) { return std::string(test.param.name); });

// After the first tick no other runs, so these casts pass only if the world picks up transform
// changes by itself when a ray is cast. Waiting for the next step would give the old distance of
// 4.5 instead of 9 - 0.5 = 8.5.
TEST_F(PhysicsTest, AColliderMovedBetweenPhysicsStepsIsHitWhereItNowStands) {
  Object& rail = scene.createObject("rail");
  Object& obstacle = box("obstacle", {-5, 0, 0}, glm::vec3(1.0f), &rail);
  scene.tick(kStep);
  obstacle.setPosition({-9, 0, 0});
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 8.5f, 2e-3f);
  rail.setPosition({0, 3, 0});  // the parent carries it off the line of fire
  EXPECT_FALSE(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f));
  // Only the parent moves back. The obstacle kept its local place and so returns to the line with
  // it.
  rail.setPosition({0, 0, 0});
  EXPECT_TRUE(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f));
}

struct ChangeAbove {
  const char* name;
  // Changes the tree above the obstacle (its parent "rail" under "track", or "aside"), which
  // stands at x = -5 until then.
  std::function<void(Object& track, Object& rail, Object& aside)> change;
  // What the shot from the origin toward -x meets first afterwards; 0 for nothing.
  float distance;
};

class AChangeAbove : public PhysicsTest, public ::testing::WithParamInterface<ChangeAbove> {};

TEST_P(AChangeAbove, MovesTheColliderBelowItThoughNothingCloserToItChanged) {
  Object& track = scene.createObject("track");
  Object& rail = scene.createObject("rail", &track);
  Object& aside = scene.createObject("aside");
  aside.setPosition({-2, 0, 0});
  box("obstacle", {-5, 0, 0}, glm::vec3(1.0f), &rail);
  scene.tick(kStep);
  // A first hit at the old place shows that the collider was already known to the world, so the
  // later answers test an update and not a first insertion.
  ASSERT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 4.5f, 2e-3f);

  GetParam().change(track, rail, aside);
  for (int pass = 0; pass < 2; ++pass) {  // the same answer before and after the next step
    const auto hit = world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f);
    // A distance of 0 stands for a miss. When a hit is expected but none comes, -1 takes its
    // place, so the check fails with the case's name instead of reading an empty result.
    if (GetParam().distance == 0.0f)
      EXPECT_FALSE(hit) << GetParam().name;
    else
      EXPECT_NEAR(hit ? hit->distance : -1.0f, GetParam().distance, 2e-3f) << GetParam().name;
    scene.tick(kStep);
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, AChangeAbove,
                         ::testing::Values(ChangeAbove{"GrandparentMovesAlongTheTrack",
                                                       [](Object& track, Object&, Object&) {
                                                         // The obstacle goes from -5 to -8, so its near face
                                                         // is at -7.5.
                                                         track.setPosition({-3, 0, 0});
                                                       },
                                                       7.5f},
                                           ChangeAbove{"GrandparentMovesOffTheLine",
                                                       [](Object& track, Object&, Object&) {
                                                         track.setPosition({0, 3, 0});
                                                       },
                                                       0.0f},
                                           ChangeAbove{"GrandparentTurnsHalfRound",
                                                       [](Object& track, Object&, Object&) {
                                                         // Half a turn about y carries the obstacle from x =
                                                         // -5 to x = 5, behind the origin of the shot.
                                                         track.setEulerAngles({0, 180, 0});
                                                       },
                                                       0.0f},
                                           ChangeAbove{"GrandparentGrows",
                                                       [](Object& track, Object&, Object&) {
                                                         // Scaling by 2 doubles both the offset and the box:
                                                         // the centre goes to -10 and the edge to 2, which
                                                         // puts the near face at -9.
                                                         track.setLocalScale(glm::vec3(2.0f));
                                                       },
                                                       9.0f},
                                           ChangeAbove{"ParentGoesUnderAnotherKeepingItsLocalPlace",
                                                       [](Object&, Object& rail, Object& aside) {
                                                         // With false the rail keeps its local position of 0
                                                         // and so lands on `aside` at -2, taking the obstacle
                                                         // to -7 and its near face to -6.5. Had the world
                                                         // position been kept, the distance would still be
                                                         // 4.5.
                                                         rail.setParent(&aside, false);
                                                       },
                                                       6.5f}),
                         [](const auto& test) { return std::string(test.param.name); });

// The two boxes lie at z = 1 and z = -1, so a ray along either line meets one of them alone and
// shows whether that one moved.
TEST_F(PhysicsTest, AColliderMovedWithinItsBodyIsHitWhereItNowStands) {
  Object& chunk = scene.createObject("chunk");
  chunk.setPosition({-6, 0, 0});
  chunk.addComponent<RigidBody>(RigidBodyDesc{.isKinematic = true});
  Object& piece = box("piece", {-6, 0, 1}, glm::vec3(1.0f), &chunk);
  box("other", {-6, 0, -1}, glm::vec3(1.0f), &chunk);
  scene.tick(kStep);
  ASSERT_NEAR(world.raycast(glm::vec3(0, 0, 1), kDownTrack, 27.0f)->distance, 5.5f, 2e-3f);

  // In the chunk's space, so the piece stands at -6 + 2 = -4 in the world, with its near face at
  // -3.5. After the chunk moves to -8, the piece is at -6 and the other box, still at local x = 0,
  // is at -8.
  piece.setLocalPosition({2, 0, 1});
  EXPECT_NEAR(world.raycast(glm::vec3(0, 0, 1), kDownTrack, 27.0f)->distance, 3.5f, 2e-3f);
  chunk.setPosition({-8, 0, 0});  // the body carries both along
  EXPECT_NEAR(world.raycast(glm::vec3(0, 0, 1), kDownTrack, 27.0f)->distance, 5.5f, 2e-3f);
  EXPECT_NEAR(world.raycast(glm::vec3(0, 0, -1), kDownTrack, 27.0f)->distance, 7.5f, 2e-3f);
}

TEST_F(PhysicsTest, CollidersTakeTheirObjectsWorldScaleRotationAndCenter) {
  Object& holder = scene.createObject("holder");
  holder.setLocalScale(glm::vec3(2.0f));
  // The position is given in world space and stays -6, while the edge of 1 doubles with the
  // holder's scale, so the near face is at -5.
  box("scaled", {-6, 0, 0}, glm::vec3(1.0f), &holder);
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 5.0f, 2e-3f);
  // Switched off so that it does not stand in the way of the next shots; `beam` gets the same
  // treatment below.
  holder.setActive(false);

  Object& beam = box("beam", {-6, 0, 0}, {4, 1, 1});
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 4.0f, 2e-3f);
  // The 4-unit side now runs along z from -2 to 2 and the 1-unit side along x, so the near face
  // moves from -4 to -5.5 and a ray at z = 1.5 hits as well.
  beam.setEulerAngles({0, 90, 0});  // now it lies across the track
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 5.5f, 2e-3f);
  EXPECT_NEAR(world.raycast(glm::vec3(0, 0, 1.5f), kDownTrack, 27.0f)->distance, 5.5f, 2e-3f);
  beam.setActive(false);

  Object& offset = scene.createObject("offset");
  // The object itself stays at the origin. The sphere's centre is 4 units down the track, so its
  // surface is met at 4 - 1 = 3.
  offset.addComponent<SphereCollider>(SphereColliderDesc{.radius = 1, .center = {-4, 0, 0}});
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 3.0f, 2e-3f);
}

// Runs through the ways a collider can leave the ray's path: its object inactive, its parent
// inactive, the component disabled, the object destroyed. The first three are undone each time and
// must work at once, without a tick.
TEST_F(PhysicsTest, InactiveDisabledAndDestroyedCollidersAreNotHit) {
  Object& group = scene.createObject("group");
  Object& front = box("front", {-3, 0, 0}, glm::vec3(1.0f), &group);
  box("back", {-8, 0, 0});
  ASSERT_EQ(shot(), (std::vector<std::string>{"front", "back"}));

  front.setActive(false);
  EXPECT_EQ(shot(), std::vector<std::string>{"back"});
  front.setActive(true);
  group.setActive(false);
  EXPECT_EQ(shot(), std::vector<std::string>{"back"});
  group.setActive(true);
  front.getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(shot(), std::vector<std::string>{"back"});
  front.getComponent<BoxCollider>()->setEnabled(true);
  EXPECT_EQ(shot(), (std::vector<std::string>{"front", "back"}));

  scene.destroy(front);
  // The destroyed box is looked for only after a tick, so this test promises nothing about a ray
  // cast between destroy and that tick.
  scene.tick(kStep);
  EXPECT_EQ(shot(), std::vector<std::string>{"back"});
}

TEST_F(PhysicsTest, TriggersAreHitUnlessTheRayLeavesThemOut) {
  Object& gate = box("gate", {-4, 0, 0});
  // The collider becomes a trigger after it was added, and the ray option must go by the current
  // state. By default triggers are hit.
  gate.getComponent<BoxCollider>()->setTrigger(true);
  box("wall", {-8, 0, 0});
  EXPECT_EQ(shot(), (std::vector<std::string>{"gate", "wall"}));
  EXPECT_EQ(shot({.hitTriggers = false}), std::vector<std::string>{"wall"});
  EXPECT_EQ(
      world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f, {.hitTriggers = false})->object->name(),
      "wall");
}

TEST_F(PhysicsTest, ABadRayIsRefusedWithAWarning) {
  box("wall", {-8, 0, 0});
  // Created after the wall, so that the count below covers just the two refused casts: one with a
  // direction of zero length, one with a negative distance.
  WarningLog warnings;
  EXPECT_FALSE(world.raycast(glm::vec3(0.0f), glm::vec3(0.0f), 27.0f));
  EXPECT_EQ(world.raycastAll(glm::vec3(0.0f), kDownTrack, -1.0f, hits), 0u);
  EXPECT_EQ(warnings.lines.size(), 2u);
  // An infinite length is a valid ray, not a bad one, and still finds the wall. It is cast after
  // the count of warnings was checked, so that count does not cover it.
  EXPECT_EQ(
      world.raycastAll(glm::vec3(0.0f), kDownTrack, std::numeric_limits<float>::infinity(), hits),
      1u);
}

// --- bodies and contacts ---

struct Drop {
  const char* name;
  char shape;    // 'b' a unit box, 's' a sphere of radius 0.5
  float height;  // of its bottom above the floor
};

class FallingBody : public PhysicsTest, public ::testing::WithParamInterface<Drop> {};

// The floor's top is at y = 0, and both shapes reach 0.5 below their centre. So a start at 0.5 +
// height leaves the wanted gap, and each shape comes to rest at y = 0.5. The highest drop, 3.3,
// takes about 0.8 s, which leaves most of the 3 s for settling.
TEST_P(FallingBody, LandsOnTheFloorAndEntersOnceWithItsImpactSpeed) {
  Object& floor = box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& floorProbe = floor.addComponent<ContactProbe>();
  const Drop& drop = GetParam();
  const glm::vec3 start(0, 0.5f + drop.height, 0);
  Object& crate = drop.shape == 'b' ? box("crate", start) : ball("crate", start, 0.5f);
  crate.addComponent<RigidBody>(RigidBodyDesc{.mass = 2});
  auto& crateProbe = crate.addComponent<ContactProbe>();

  run(3.0f);

  EXPECT_NEAR(crate.position().y, 0.5f, 0.01f);
  EXPECT_EQ(crateProbe.enters, 1);
  EXPECT_EQ(floorProbe.enters, 1);
  // Resting must count as one unbroken contact: a bounce or jitter that ended it would show up as
  // an exit or a second enter.
  EXPECT_EQ(crateProbe.exits + floorProbe.exits, 0);
  EXPECT_GT(crateProbe.stays, 10);
  // Speed after a free fall, the square root of 2gh: a drop of 1.25 lands at about 4.95. The
  // tolerance of 0.25 is a little more than the 9.81 * 0.02 = 0.196 that a single step adds.
  const float fallSpeed = std::sqrt(2.0f * 9.81f * drop.height);
  EXPECT_NEAR(crateProbe.firstEnter.impactSpeed(), fallSpeed, 0.25f);
  EXPECT_NEAR(floorProbe.firstEnter.impactSpeed(), fallSpeed, 0.25f);
  EXPECT_EQ(crateProbe.firstEnter.other.get(), &floor);
  EXPECT_EQ(floorProbe.firstEnter.other.get(), &crate);
  // The normal points from the other object toward the one being told, so the two sides see
  // opposite signs for the same contact.
  EXPECT_NEAR(crateProbe.firstEnter.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(floorProbe.firstEnter.normal.y, -1.0f, 1e-3f);
  ASSERT_GT(crateProbe.firstEnter.pointCount, 0u);
  EXPECT_NEAR(crateProbe.firstEnter.points[0].y, 0.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FallingBody,
    ::testing::Values(Drop{"BoxFromLow", 'b', 0.3f}, Drop{"BoxFromHigh", 'b', 1.25f},
                      Drop{"BoxFromHigher", 'b', 2.1f}, Drop{"SphereFromLow", 's', 0.45f},
                      Drop{"SphereFromHigh", 's', 1.7f}, Drop{"SphereFromHigher", 's', 3.3f}),
    [](const auto& test) { return std::string(test.param.name); });

struct Slide {
  const char* name;
  char shape;          // 'b' a flat box, 's' a sphere of radius 0.5
  float slopeDegrees;  // of the floor, about z
};

class MovingOverTheFloor : public PhysicsTest, public ::testing::WithParamInterface<Slide> {};

TEST_P(MovingOverTheFloor, EntersOnceAndStaysInTouch) {
  // The floor turns about its own centre, half a unit below its top. At -15 degrees it slopes down
  // toward +x, the way the mover is sent, and the ball still starts about 0.014 clear of the
  // surface.
  Object& floor = box("floor", {0, -0.5f, 0}, {60, 1, 60});
  floor.setEulerAngles({0, 0, GetParam().slopeDegrees});
  auto& floorProbe = floor.addComponent<ContactProbe>();
  Object& mover = scene.createObject("mover");
  mover.setPosition({0, 0.55f, 0});
  if (GetParam().shape == 'b')
    mover.addComponent<BoxCollider>(BoxColliderDesc{.size = {1, 0.5f, 2}});
  else
    mover.addComponent<SphereCollider>();
  auto& body = mover.addComponent<RigidBody>();
  body.setVelocity({5, 0, 1});
  body.setAngularVelocity({0, 2, 0});

  run(3.0f);

  // Shows that the mover really travelled, since one that stuck at the start would pass the
  // contact checks too. Along the way the touching points change, but the pair must stay in
  // contact.
  EXPECT_GT(glm::length(mover.position()), 5.0f);
  EXPECT_EQ(floorProbe.enters, 1);
  EXPECT_EQ(floorProbe.exits, 0);
}

INSTANTIATE_TEST_SUITE_P(Physics, MovingOverTheFloor,
                         ::testing::Values(Slide{"BoxSliding", 'b', 0},
                                           Slide{"BallRolling", 's', 0},
                                           Slide{"BallRollingDownhill", 's', -15}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PhysicsTest, ABodyLeavingTheWorldEndsItsContactForTheOther) {
  Object& floor = box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& floorProbe = floor.addComponent<ContactProbe>();
  Object& crate = box("crate", {0, 0.6f, 0});
  crate.addComponent<RigidBody>();
  run(1.0f);
  ASSERT_EQ(floorProbe.enters, 1);
  // Destroying an object that is in contact must still end the contact for the other side, or the
  // floor would count the crate as touching for good.
  scene.destroy(crate);
  run(0.1f);
  EXPECT_EQ(floorProbe.exits, 1);
  // The exit arrives with an empty `other` because the crate no longer exists, so a listener has
  // to check it before use.
  EXPECT_FALSE(floorProbe.lastExit.other);
}

TEST_F(PhysicsTest, ATriggerReportsABodyPassingThroughItOnceEachWay) {
  Object& gate = box("gate", {0, 0, 0}, glm::vec3(2.0f));
  gate.getComponent<BoxCollider>()->setTrigger(true);
  auto& gateProbe = gate.addComponent<ContactProbe>();
  // The stone starts at 3, above the gate's span of -1 to 1. In 1.5 s it falls about 11 units, so
  // it enters and leaves the gate well within the run.
  Object& stone = ball("stone", {0, 3, 0}, 0.25f);
  stone.addComponent<RigidBody>();
  auto& stoneProbe = stone.addComponent<ContactProbe>();

  run(1.5f);

  EXPECT_LT(stone.position().y, -2.0f);
  EXPECT_EQ(gateProbe.triggerEnters, std::vector<std::string>{"stone"});
  EXPECT_EQ(gateProbe.triggerExits, std::vector<std::string>{"stone"});
  EXPECT_EQ(stoneProbe.triggerEnters, std::vector<std::string>{"gate"});
  EXPECT_EQ(stoneProbe.triggerExits, std::vector<std::string>{"gate"});
  // Touching a trigger must not count as a collision on either side, nor slow the stone down
  // enough to fail the height check above.
  EXPECT_EQ(gateProbe.enters + stoneProbe.enters, 0);
}

TEST_F(PhysicsTest, ABodyMovesAsOneWithTheCollidersOfItsChildren) {
  Object& chunk = scene.createObject("chunk");
  chunk.setPosition({-6, 0, 0});
  // The body is added before its children exist, so it has to gather colliders that are added
  // below it later.
  auto& body = chunk.addComponent<RigidBody>();
  Object& piece = box("piece", {-6, 0, 1}, glm::vec3(1.0f), &chunk);
  Object& other = box("other", {-6, 0, -1}, glm::vec3(1.0f), &chunk);
  scene.tick(kStep);

  EXPECT_EQ(piece.getComponent<BoxCollider>()->attachedBody(), &body);
  EXPECT_EQ(other.getComponent<BoxCollider>()->attachedBody(), &body);
  // Two equal boxes at z = 1 and z = -1 balance at 0. Once the piece is detached below, only the
  // other box counts and the centre moves to -1.
  EXPECT_NEAR(body.worldCenterOfMass().z, 0.0f, 1e-4f);
  world.raycastAll(glm::vec3(0, 0, 1), kDownTrack, 27.0f, hits);
  ASSERT_EQ(hits.size(), 1u);
  // A hit names the object that owns the collider, here the child, and not the chunk that owns the
  // body.
  EXPECT_EQ(hits[0].object.get(), &piece);

  run(0.5f);
  EXPECT_LT(chunk.position().y, -1.0f);
  EXPECT_NEAR(piece.position().y, chunk.position().y, 1e-4f);
  EXPECT_NEAR(piece.position().z - other.position().z, 2.0f, 1e-4f);
  // Cast at the height the chunk has fallen to, which shows that the children's shapes went down
  // with it.
  const auto hit = world.raycast(glm::vec3(0, chunk.position().y, -1), kDownTrack, 27.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &other);

  // Detached and given a body of its own, the piece falls apart from the chunk.
  piece.setParent(nullptr);
  // With the nearest body now its own, the piece's collider must change from the chunk's body to
  // this one. The test looks after the next tick.
  piece.addComponent<RigidBody>();
  scene.tick(kStep);
  EXPECT_EQ(piece.getComponent<BoxCollider>()->attachedBody(), piece.getComponent<RigidBody>());
  EXPECT_NEAR(body.worldCenterOfMass().z, -1.0f, 1e-4f);

  // Its shape follows its object's scale, and its last collider may go while it falls on.
  chunk.setLocalScale(glm::vec3(3.0f));
  // Read after the scaling, which also moved the box to three times its old offset from the chunk.
  // Its edge is now 3, so a ray from 5 units away meets it at 5 - 1.5 = 3.5.
  const glm::vec3 at = other.position();
  EXPECT_NEAR(world.raycast(at + glm::vec3(5, 0, 0), kDownTrack, 27.0f)->distance, 3.5f, 2e-3f);
  // This leaves the chunk's body without a collider. It has to stay in the simulation and go on
  // falling, which the last check reads from the chunk's height.
  scene.destroy(*other.getComponent<BoxCollider>());
  run(0.1f);
  EXPECT_FALSE(world.raycast(other.position() + glm::vec3(5, 0, 0), kDownTrack, 27.0f));
  EXPECT_LT(chunk.position().y, at.y);
}

TEST_F(PhysicsTest, ATriggerCarriedByABodyReportsWhatItMeetsButNotItsOwnBody) {
  box("floor", {0, -0.5f, 0}, {20, 1, 20});
  Object& crate = box("crate", {0, 2, 0});
  crate.addComponent<RigidBody>();
  // The sensor hangs 0.5 below the crate's centre and overlaps the crate from the start, so its
  // own body would be the first thing reported if it were not left out. Its underside starts at
  // 0.75, above the floor, and enters it on the way down.
  Object& sensor = box("sensor", {0, 1.5f, 0}, glm::vec3(1.5f), &crate);
  sensor.getComponent<BoxCollider>()->setTrigger(true);
  auto& probe = sensor.addComponent<ContactProbe>();

  run(2.0f);

  // The crate rests on its own box at 0.5 although the sensor reaches down to -0.75, so the
  // trigger carries no weight. It is not attached to the body either, though it moves with it.
  EXPECT_NEAR(crate.position().y, 0.5f, 0.01f);
  EXPECT_NEAR(sensor.position().y, 0.0f, 0.01f);
  EXPECT_EQ(probe.triggerEnters, std::vector<std::string>{"floor"});
  EXPECT_TRUE(probe.triggerExits.empty());
  EXPECT_EQ(sensor.getComponent<BoxCollider>()->attachedBody(), nullptr);
}

TEST_F(PhysicsTest, SettingADynamicBodysObjectTransformTeleportsItKeepingItsVelocity) {
  Object& crate = box("crate", {0, 10, 0});
  auto& body = crate.addComponent<RigidBody>();
  run(0.2f);
  const glm::vec3 velocity = body.velocity();
  ASSERT_LT(velocity.y, -1.0f);
  crate.setPosition({5, 20, 0});
  scene.tick(kStep);
  EXPECT_NEAR(crate.position().x, 5.0f, 1e-4f);
  // Velocity is updated first and then moves the body: from about -1.96 after 0.2 s it goes to
  // about -2.16, which over one step of 0.02 s lowers the crate from 20 to about 19.957.
  EXPECT_NEAR(crate.position().y, 20.0f + (velocity.y - 9.81f * kStep) * kStep, 1e-3f);
}

TEST_F(PhysicsTest, AKinematicBodyFollowsItsObjectUntilItIsMadeDynamic) {
  box("floor", {0, -0.5f, 0}, {20, 1, 20});
  Object& lift = box("lift", {0, 2, 0});
  auto& body = lift.addComponent<RigidBody>(RigidBodyDesc{.isKinematic = true});
  run(0.5f);
  EXPECT_NEAR(lift.position().y, 2.0f, 1e-5f);
  lift.setPosition({0, 2.2f, 0});
  scene.tick(kStep);
  // Moving the object by 0.2 within one step is taken as motion, not as a jump: 0.2 / 0.02 gives
  // 10 units a second. The crate test above expects the opposite of a dynamic body, which keeps
  // its own velocity.
  EXPECT_NEAR(body.velocity().y, 0.2f / kStep, 0.01f);

  body.setKinematic(false);
  // Long enough whether or not the upward 10 carries over: with it the lift would be back on the
  // floor after about 2.2 s, without it after about 0.6 s.
  run(4.0f);
  EXPECT_NEAR(lift.position().y, 0.5f, 0.01f);
}

TEST_F(PhysicsTest, AnExplosionPushesBodiesAwayFromItsCentreAndNotThoseOutsideItsRadius) {
  // Without gravity the explosion is the only source of velocity, so the results can be compared
  // directly.
  world.setGravity(glm::vec3(0.0f));
  struct Case {
    glm::vec3 at;
    float upwards;
  };
  // Cases 0 to 2 are at distances 1, 3 and 3, case 3 adds an upward push, and case 4 is at 6,
  // outside the radius of 5. The balls are far enough apart not to touch within the single tick.
  const std::vector<Case> cases{
      {{1, 0, 0}, 0}, {{0, 0, -3}, 0}, {{-2, 1, 2}, 0}, {{2, 0, 0}, 1}, {{6, 0, 0}, 0}};
  std::vector<RigidBody*> bodies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Object& made = ball("b" + std::to_string(i), cases[i].at, 0.25f);
    bodies.push_back(&made.addComponent<RigidBody>());
  }
  for (std::size_t i = 0; i < cases.size(); ++i)
    bodies[i]->addExplosionForce(10.0f, glm::vec3(0.0f), 5.0f, cases[i].upwards);
  scene.tick(kStep);

  // Full strength falls off linearly; a 1 kg body moves off at the impulse's size.
  for (std::size_t i = 0; i < 3; ++i) {
    const glm::vec3 v = bodies[i]->velocity();
    const glm::vec3 away = glm::normalize(cases[i].at);
    EXPECT_NEAR(glm::dot(glm::normalize(v), away), 1.0f, 1e-4f) << i;
    // With force 10 and radius 5, a ball at distance 1 gets 10 * (1 - 1/5) = 8, and one at
    // distance 3 gets 4.
    EXPECT_NEAR(glm::length(v), 10.0f * (1.0f - glm::length(cases[i].at) / 5.0f), 1e-3f) << i;
  }
  EXPECT_GT(bodies[3]->velocity().y, 1.0f);  // pushed from below its centre
  EXPECT_GT(bodies[3]->velocity().x, 1.0f);
  EXPECT_EQ(bodies[4]->velocity(), glm::vec3(0.0f));
}

// Where the top of a stack of three tilted boxes dropped onto a floor stands after a second: a
// stack settles differently with more solver passes. `stackPasses` are its boxes' passes; a box
// of `farPasses` falls onto the floor 20 units away when it is more than 0.
glm::vec3 topOfADroppedStack(int stackPasses, int farPasses) {
  Scene scene;
  PhysicsWorld::attach(scene);
  auto box = [&scene](glm::vec3 at, glm::vec3 size, int passes) -> Object& {
    Object& made = scene.createObject("box");
    made.setPosition(at);
    // The tilt grows with height, 0.3 radians per unit, so the three boxes start at 0.18, 0.495
    // and 0.81 radians and land unevenly.
    made.setRotation(glm::angleAxis(0.3f * at.y, glm::vec3(0, 0, 1)));
    made.addComponent<BoxCollider>(BoxColliderDesc{.size = size});
    // With 0 passes there is no body, which is how the floor stays fixed.
    if (passes > 0) made.addComponent<RigidBody>(RigidBodyDesc{.solverIterations = passes});
    return made;
  };
  // At y = -0.5 the floor would get a tilt of -0.15 radians from the lambda, so it is set back to
  // no rotation. glm's quat takes w first.
  box({0, -0.5f, 0}, {60, 1, 60}, 0).setRotation(glm::quat(1, 0, 0, 0));
  Object* top = nullptr;
  for (float i = 0.0f; i < 3.0f; ++i)
    top = &box({0.1f * i, 0.6f + 1.05f * i, 0}, glm::vec3(1), stackPasses);
  // The floor reaches 30 units each way, so a box at x = 20 lands on the same floor but never
  // meets the stack.
  if (farPasses > 0) box({20, 1, 0}, glm::vec3(1), farPasses);
  for (int i = 0; i < 50; ++i) scene.tick(kStep);
  return top->position();
}

TEST(PhysicsSolverPasses, BodiesThatNeverTouchABodyOfManyPassesMoveAsIfItWereNotThere) {
  const glm::vec3 alone = topOfADroppedStack(10, 0);
  // Compared exactly, without a tolerance: the simulation has to repeat itself to the last bit,
  // and sharing a floor with a body of 255 passes must not give the stack more passes.
  EXPECT_EQ(topOfADroppedStack(10, 255), alone);
  // Guards the check above, which would prove nothing if the number of passes made no difference
  // to where the stack ends up.
  EXPECT_NE(topOfADroppedStack(255, 0), alone) << "the stack does not show its passes";
}

// --- copies, templates, lookups ---

TEST_F(PhysicsTest, CloneCopiesCollidersAndBodiesThatThenStandOnTheirOwn) {
  // The prototype belongs to no scene, so it can be cloned and instantiated but is not hit itself:
  // the shot below finds six colliders, not nine.
  Object prototype("target");
  prototype.addComponent<BoxCollider>(
      BoxColliderDesc{.size = {1, 2, 3}, .center = {0, 1, 0}, .isTrigger = true});
  prototype.addComponent<SphereCollider>(SphereColliderDesc{.radius = 0.75f});
  prototype.addComponent<MeshBoundsCollider>(
      MeshBoundsColliderDesc{.min = {-1, -1, -1}, .max = {1, 4, 1}});
  prototype.addComponent<RigidBody>(
      RigidBodyDesc{.mass = 3, .isKinematic = true, .solverIterations = 7});

  const auto copy = prototype.clone();
  const auto* boxCopy = copy->getComponent<BoxCollider>();
  ASSERT_NE(boxCopy, nullptr);
  EXPECT_EQ(boxCopy->size(), glm::vec3(1, 2, 3));
  EXPECT_EQ(boxCopy->center(), glm::vec3(0, 1, 0));
  EXPECT_TRUE(boxCopy->isTrigger());
  ASSERT_NE(copy->getComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(copy->getComponent<SphereCollider>()->radius(), 0.75f);
  ASSERT_NE(copy->getComponent<MeshBoundsCollider>(), nullptr);
  EXPECT_EQ(copy->getComponent<MeshBoundsCollider>()->min(), glm::vec3(-1, -1, -1));
  EXPECT_EQ(copy->getComponent<MeshBoundsCollider>()->max(), glm::vec3(1, 4, 1));
  const auto* bodyCopy = copy->getComponent<RigidBody>();
  ASSERT_NE(bodyCopy, nullptr);
  EXPECT_EQ(bodyCopy->mass(), 3.0f);
  EXPECT_TRUE(bodyCopy->isKinematic());
  EXPECT_EQ(bodyCopy->solverIterations(), 7);

  Object& first = scene.instantiate(prototype);
  Object& second = scene.instantiate(prototype);
  first.setPosition({-5, 0, 0});
  second.setPosition({-15, 0, 0});
  // Each copy's three colliders: the bounds box, the sphere, then the trigger box.
  ASSERT_EQ(shot().size(), 6u);
  // From an object at -5 the near faces are at 4 for the bounds, 4.25 for the sphere and 4.5 for
  // the trigger box; from the one at -15 they are 10 further. The trigger box spans y from 0 to 2,
  // so the ray runs along its lower face and must still count as a hit.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(hits[i].object.get(), i < 3 ? &first : &second);
  EXPECT_NEAR(hits[1].distance, 4.25f, 2e-3f);
  EXPECT_EQ(hits[2].collider->kindName(), "BoxCollider");
  scene.destroy(first);
  scene.tick(kStep);
  // Destroying one copy must leave the colliders of the other in the world.
  ASSERT_EQ(shot().size(), 3u);
  EXPECT_EQ(hits[0].object.get(), &second);
}

TEST(PhysicsTemplates, ReadersBuildTheComponentsTheirMembersDescribe) {
  // Has to come before readObject, which needs to know the component types. The next test calls it
  // again, so a repeated call in one process must do no harm.
  registerPhysicsComponents();
  Resources resources(".");
  // Tells the reader which file to name in its messages; the JSON itself comes from the literal
  // below.
  const std::string file = "Prefabs/chunk.object.json";
  const auto object = readObject(nlohmann::json::parse(R"({
      "name": "chunk",
      "components": [
        {"type": "BoxCollider", "size": [1, 2, 3], "center": [0, 0.5, 0], "trigger": true},
        {"type": "SphereCollider", "radius": 2},
        {"type": "MeshBoundsCollider", "min": [-1, -2, -3], "max": [1, 2, 3]},
        {"type": "RigidBody", "mass": 4, "kinematic": true, "solverIterations": 20}
      ]})"),
                                 ReadContext{resources, file});
  ASSERT_NE(object, nullptr);
  const auto* box = object->getComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), glm::vec3(1, 2, 3));
  EXPECT_EQ(box->center(), glm::vec3(0, 0.5f, 0));
  EXPECT_TRUE(box->isTrigger());
  ASSERT_NE(object->getComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(object->getComponent<SphereCollider>()->radius(), 2.0f);
  // This entry has no "trigger" member, so the default must be a solid collider.
  EXPECT_FALSE(object->getComponent<SphereCollider>()->isTrigger());
  ASSERT_NE(object->getComponent<MeshBoundsCollider>(), nullptr);
  EXPECT_EQ(object->getComponent<MeshBoundsCollider>()->max(), glm::vec3(1, 2, 3));
  EXPECT_EQ(object->getComponent<MeshBoundsCollider>()->min(), glm::vec3(-1, -2, -3));
  const auto* body = object->getComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass(), 4.0f);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_EQ(body->solverIterations(), 20);
}

TEST(PhysicsTemplates, BadMembersAreLoggedWithTheFileAndTheComponentIsLeftOut) {
  registerPhysicsComponents();
  Resources resources(".");
  const std::string file = "Prefabs/broken.object.json";
  struct Case {
    const char* entry;
    const char* problem;  // what the line names
  };
  // Covers values out of range, values of the wrong type and a misspelt member, which must be
  // refused instead of ignored. The bounds fail on y alone, where max is -1 and min is 0, and 2.5
  // fails because passes are whole numbers.
  const std::vector<Case> cases{
      {R"({"type": "BoxCollider", "size": [1, 0, 1]})", "'size'"},
      {R"({"type": "BoxCollider", "size": "large"})", "'size'"},
      {R"({"type": "BoxCollider", "centre": [0, 0, 0]})", "'centre'"},
      {R"({"type": "SphereCollider", "radius": -1})", "'radius'"},
      {R"({"type": "SphereCollider", "trigger": "yes"})", "'trigger'"},
      {R"({"type": "MeshBoundsCollider", "min": [0, 0, 0], "max": [1, -1, 1]})", "'max'"},
      {R"({"type": "RigidBody", "mass": 0})", "'mass'"},
      {R"({"type": "RigidBody", "solverIterations": 2.5})", "'solverIterations'"},
  };
  for (const Case& bad : cases) {
    // Made anew for each case, so a line logged for an earlier entry cannot satisfy a later one.
    WarningLog warnings;
    const auto object =
        readObject(nlohmann::json::parse(std::string(R"({"name": "rock", "components": [)") +
                                         bad.entry + "]}"),
                   ReadContext{resources, file});
    ASSERT_NE(object, nullptr) << bad.entry;
    // A bad entry costs the object that component alone: the object is still returned, here with
    // nothing on it.
    EXPECT_EQ(object->componentCount(), 0u) << bad.entry;
    // File, object name and member must all appear in the same line; other lines may be logged
    // besides it.
    EXPECT_TRUE(std::any_of(warnings.lines.begin(), warnings.lines.end(),
                            [&](const std::string& line) {
                              return line.find(file) != std::string::npos &&
                                     line.find("'rock'") != std::string::npos &&
                                     line.find(bad.problem) != std::string::npos;
                            }))
        << bad.entry;
  }
}

TEST(PhysicsWorldLookup, AttachMakesOneWorldPerSceneThatFindsCollidersAlreadyThere) {
  Scene scene;
  Object& wall = scene.createObject("wall");
  wall.setPosition({-4, 0, 0});
  wall.addComponent<BoxCollider>();
  // Asking for the world does not create one; only attach does, and a second attach returns the
  // first world.
  EXPECT_EQ(PhysicsWorld::of(scene), nullptr);

  PhysicsWorld& world = PhysicsWorld::attach(scene);
  EXPECT_EQ(&PhysicsWorld::attach(scene), &world);
  EXPECT_EQ(PhysicsWorld::of(scene), &world);
  // The wall was made before the world and no tick has run, so the cast passes only if attaching
  // or casting takes in colliders that already exist.
  const auto hit = world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &wall);

  Scene other;
  EXPECT_EQ(PhysicsWorld::of(other), nullptr);
}

TEST_F(PhysicsTest, CreateSphereMakesAUnitSphereWithItsCollider) {
  Object& parent = scene.createObject("parent");
  Object& sphere = createSphere(scene, &parent);
  sphere.setPosition({-3, 0, 0});
  EXPECT_EQ(sphere.parent(), &parent);
  ASSERT_NE(sphere.getComponent<SphereCollider>(), nullptr);
  // The unit is the diameter: at -3 with radius 0.5 the surface is met at 2.5.
  EXPECT_NEAR(world.raycast(glm::vec3(0.0f), kDownTrack, 27.0f)->distance, 2.5f, 2e-3f);
}

}  // namespace
}  // namespace engine
