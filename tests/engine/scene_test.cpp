/*
 * Checks how a scene runs behaviours, orders a frame, destroys and copies objects, and computes
 * transforms. Most lifecycle tests compare an exact list of calls: each Probe appends to a shared
 * Trace, callsOf picks out one label, and indexOf gives places whose order can be compared. Time
 * moves only through tick, and as a physics step is 0.02 s, a first tick of that length makes one
 * fixed update. Destruction by destroy takes effect within a tick, whereas destroyImmediate acts
 * at once, so the tests hold objects through handles when they need to see them go.
 */
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace engine {
namespace {

using Trace = std::vector<std::string>;

// Writes every lifecycle call into a trace as "label:call"; `duringUpdate` acts from its update.
class Probe : public Cloneable<Probe, Behaviour> {
 public:
  // The trace is held by reference, so a copy of a probe writes into the same trace as its
  // original, and the trace must outlive both.
  Probe(Trace& trace, std::string name) : label(std::move(name)), _trace(trace) {}

  std::string label;
  std::function<void(Probe&)> duringUpdate;

 protected:
  void onAwake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFixedUpdate(float) override { note("fixed"); }
  void onUpdate(float) override {
    // Noted before the callback runs, so whatever the callback causes appears after this probe's
    // own update.
    note("update");
    if (duringUpdate) duringUpdate(*this);
  }
  void onLateUpdate(float) override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* call) { _trace.push_back(label + ":" + call); }
  Trace& _trace;
};

// The calls of one label, in order.
Trace callsOf(const Trace& trace, const std::string& label) {
  // The colon is part of the match, so label "p" does not pick up lines of "parent". For label
  // "child", the line "child:update" gives "update".
  Trace calls;
  for (const auto& line : trace)
    if (line.starts_with(label + ":")) calls.push_back(line.substr(label.size() + 1));
  return calls;
}

// A line that is absent gives trace.size(), which is larger than the index of any line that is
// present.
std::ptrdiff_t indexOf(const Trace& trace, const std::string& line) {
  return std::find(trace.begin(), trace.end(), line) - trace.begin();
}

// Collects the log's error lines while it lives.
class ErrorLog {
 public:
  // Everything above Info is kept, not just errors, so a test that expects exactly one line also
  // counts warnings.
  ErrorLog() {
    log::setSink([this](log::Severity severity, std::string_view line) {
      if (severity != log::Severity::Info) lines.emplace_back(line);
    });
  }
  ~ErrorLog() { log::setSink({}); }
  bool mentions(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

// Compares each component on its own and strictly, so a NaN in any of them makes the result false.
bool near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
  return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(tolerance)));
}
// A quaternion and its negation are the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so this limit lets
// through about half a degree.
bool sameRotation(glm::quat a, glm::quat b) {
  return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

class SceneTest : public ::testing::Test {
 protected:
  Trace trace;  // before the scene: its teardown still writes here
  Scene scene;
};

// Awake and enable come as soon as the component is added, while start waits for the first tick.
// Once destroy has been called, the third tick brings no further update or late update, just
// disable and destroy.
TEST_F(SceneTest, ABehaviourGoesThroughItsLifecycleInOrder) {
  Object& object = scene.createObject("object");
  object.addComponent<Probe>(trace, "p");
  EXPECT_EQ(trace, (Trace{"p:awake", "p:enable"}));

  scene.tick(0.01f);  // half a physics step: no step this frame
  scene.tick(0.01f);  // the step is due
  scene.destroy(object);
  scene.tick(0.01f);
  EXPECT_EQ(trace, (Trace{"p:awake", "p:enable", "p:start", "p:update", "p:late", "p:fixed",
                          "p:update", "p:late", "p:disable", "p:destroy"}));
}

// Awake and enable happen inside the running update, but start and the rest wait, although the
// late updates of that same frame are still to come.
TEST_F(SceneTest, BehavioursAddedDuringAFrameFirstRunInTheNextFrame) {
  Object& object = scene.createObject("object");
  auto& spawner = object.addComponent<Probe>(trace, "spawner");
  spawner.duringUpdate = [&](Probe& self) {
    self.duringUpdate = nullptr;
    self.object().addComponent<Probe>(trace, "added");
    scene.createObject("created").addComponent<Probe>(trace, "created");
  };
  scene.tick(0.02f);
  EXPECT_EQ(callsOf(trace, "added"), (Trace{"awake", "enable"}));
  EXPECT_EQ(callsOf(trace, "created"), (Trace{"awake", "enable"}));

  scene.tick(0.02f);
  // One fixed call, since the 0.02 s tick holds exactly one physics step.
  const Trace firstFrame{"awake", "enable", "start", "fixed", "update", "late"};
  EXPECT_EQ(callsOf(trace, "added"), firstFrame);
  EXPECT_EQ(callsOf(trace, "created"), firstFrame);
}

TEST_F(SceneTest, DeactivatingAParentDisablesTheBehavioursBelowAndReactivatingEnablesThem) {
  Object& parent = scene.createObject("parent");
  Object& child = scene.createObject("child", &parent);
  Object& switchedOff = scene.createObject("switchedOff", &parent);
  // Done before the probe is added, so that awake itself is held back and not just enable.
  switchedOff.setActive(false);
  parent.addComponent<Probe>(trace, "parent");
  child.addComponent<Probe>(trace, "child");
  switchedOff.addComponent<Probe>(trace, "off");
  EXPECT_TRUE(callsOf(trace, "off").empty()) << "no awake while inactive";
  scene.tick(0.02f);

  trace.clear();
  // Calls go to the parent first and then down. The switched-off child gets none, having never
  // been enabled, and the tick in between adds nothing while all are inactive.
  parent.setActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  scene.tick(0.02f);
  parent.setActive(true);
  EXPECT_EQ(trace, (Trace{"parent:disable", "child:disable", "parent:enable", "child:enable"}));

  trace.clear();
  // The first activation brings the awake that was held back, and the next tick then treats the
  // behaviour like a new one.
  switchedOff.setActive(true);
  scene.tick(0.02f);
  EXPECT_EQ(callsOf(trace, "off"), (Trace{"awake", "enable", "start", "fixed", "update", "late"}));
}

TEST(SceneDestroy, ADestroyedBehaviourIsSkippedAndReadsNullAfterTheFrame) {
  struct Case {
    const char* name;
    std::function<void(Scene&, Probe& victim)> destroy;
    // True when the handle must already read null later in the same frame, false when the victim
    // stays reachable until the frame ends.
    bool goneAtOnce;
  };
  const Case cases[] = {
      {"the object", [](Scene& s, Probe& v) { s.destroy(v.object()); }, false},
      {"the behaviour", [](Scene& s, Probe& v) { s.destroy(v); }, false},
      {"the parent", [](Scene& s, Probe& v) { s.destroy(*v.object().parent()); }, false},
      {"the object at once", [](Scene& s, Probe& v) { s.destroyImmediate(v.object()); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trace trace;
    Scene scene;
    // Created before the victim so that its update comes first and can stop the victim's update in
    // that same frame.
    auto& killer = scene.createObject("killer").addComponent<Probe>(trace, "killer");
    Object& parent = scene.createObject("parent");
    auto& victim = scene.createObject("victim", &parent).addComponent<Probe>(trace, "victim");
    Handle<Probe> victimHandle(victim);
    Handle<Object> victimObject(victim.object());
    // Gets start out of the way, so the victim's list for the next frame begins with fixed.
    scene.tick(0.02f);

    killer.duringUpdate = [&](Probe&) { c.destroy(scene, victim); };
    bool validInRender = false;
    // Render runs after the updates but before the delayed destruction, which makes it the place
    // to tell the two ways of destroying apart.
    scene.addSystem(Phase::Render, [&](float) { validInRender = bool(victimHandle); });
    trace.clear();
    scene.tick(0.02f);

    // The fixed step came before the killer acted; the missing update shows that a victim awaiting
    // destruction is already passed over.
    EXPECT_EQ(callsOf(trace, "victim"), (Trace{"fixed", "disable", "destroy"}));
    EXPECT_EQ(validInRender, !c.goneAtOnce);
    EXPECT_FALSE(victimHandle);
    // Destroying just the behaviour leaves its object alive, while the other three cases take the
    // object along.
    EXPECT_EQ(bool(victimObject), std::string(c.name) == "the behaviour");
  }
}

TEST_F(SceneTest, DelayedDestroyWaitsThatManyGameSeconds) {
  struct Case {
    float frame;
    int framesAlive;
  };
  // 10 s frames are cut to a third of a second: the delay is in game time.
  for (const Case c : {Case{1.0f / 60.0f, 29}, Case{0.25f, 1}, Case{10.0f, 1}}) {
    SCOPED_TRACE(c.frame);
    Handle<Object> doomed(scene.createObject("doomed"));
    scene.destroy(*doomed, 0.5f);
    for (int i = 0; i < c.framesAlive; ++i) scene.tick(c.frame);
    EXPECT_TRUE(doomed);
    scene.tick(c.frame);
    EXPECT_FALSE(doomed);
  }
}

TEST_F(SceneTest, ChildrenAreDestroyedWithTheirParentAndBeforeIt) {
  Object& parent = scene.createObject("parent");
  Object& child = scene.createObject("child", &parent);
  Object& sibling = scene.createObject("sibling", &parent);
  Object& grandchild = scene.createObject("grandchild", &child);
  // Each probe is labelled with its object's name, which the order checks below rely on.
  for (Object* o : {&parent, &child, &sibling, &grandchild})
    o->addComponent<Probe>(trace, o->name());
  Handle<Object> childHandle(child), grandchildHandle(grandchild);
  scene.destroy(parent);
  scene.tick(0.02f);

  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(grandchildHandle);
  EXPECT_EQ(scene.rootCount(), 0u);
  EXPECT_LT(indexOf(trace, "grandchild:destroy"), indexOf(trace, "child:destroy"));
  EXPECT_LT(indexOf(trace, "child:destroy"), indexOf(trace, "parent:destroy"));
  EXPECT_LT(indexOf(trace, "sibling:destroy"), indexOf(trace, "parent:destroy"));
  // The parent is disabled before even the deepest object is destroyed: disabling comes first,
  // then destruction runs from the bottom up.
  EXPECT_LT(indexOf(trace, "parent:disable"), indexOf(trace, "grandchild:destroy"));
}

TEST_F(SceneTest, FindSkipsInactiveObjectsAndWhatIsBelowThem) {
  Object& hidden = scene.createObject("Enemy");
  hidden.setTag("Foe");
  // This object is active itself; only the hidden one above it keeps it from being found.
  scene.createObject("Minion", &hidden).setTag("Foe");
  hidden.setActive(false);
  // Shares its name with the hidden object made earlier, so the search has to go on past the first
  // match.
  Object& enemy = scene.createObject("Enemy");
  enemy.setTag("Foe");
  Object& player = scene.createObject("Player");
  Object& muzzle = scene.createObject("Muzzle", &scene.createObject("Gun", &player));

  EXPECT_EQ(scene.find("Enemy"), &enemy);
  EXPECT_EQ(scene.find("Minion"), nullptr);
  EXPECT_EQ(scene.find("Muzzle"), &muzzle);
  EXPECT_EQ(scene.findWithTag("Foe"), &enemy);
  std::vector<Object*> foes;
  scene.findAllWithTag("Foe", foes);
  EXPECT_EQ(foes, std::vector<Object*>{&enemy});
  EXPECT_EQ(player.findPath("Gun/Muzzle"), &muzzle);
  EXPECT_EQ(player.findPath("Gun/Nothing"), nullptr);
  // A path starts at the direct children and goes down one level per part, unlike the scene's
  // find, which reaches the muzzle at any depth.
  EXPECT_EQ(player.findPath("Muzzle"), nullptr);
}

TEST_F(SceneTest, SetParentKeepsTheWorldTransformOrTheLocalOne) {
  Object& from = scene.createObject("from");
  from.setPosition({-4, 0, 1});
  from.setEulerAngles({30, 0, 0});
  // An uneven scale is usable here since the child is not turned against its parent, so its world
  // scale is plainly (1, 3, 2). Under a parent scaled evenly by 2 that becomes a local (0.5, 1.5,
  // 1).
  from.setLocalScale({1, 3, 1});
  Object& to = scene.createObject("to");
  to.setPosition({1, 2, 3});
  to.setEulerAngles({0, 90, 20});
  to.setLocalScale(glm::vec3(2));
  Object& moved = scene.createObject("moved", &from);
  moved.setLocalPosition({1, 1, 1});
  moved.setLocalScale({1, 1, 2});

  const glm::vec3 position = moved.position();
  const glm::quat rotation = moved.rotation();
  const glm::vec3 scale = moved.lossyScale();
  moved.setParent(&to);
  EXPECT_EQ(moved.parent(), &to);
  EXPECT_TRUE(near(moved.position(), position));
  EXPECT_TRUE(sameRotation(moved.rotation(), rotation));
  EXPECT_TRUE(near(moved.lossyScale(), scale));

  moved.setParent(nullptr);
  // An object without a parent joins the end of the root list, and its local values then equal its
  // world values.
  EXPECT_EQ(scene.root(scene.rootCount() - 1), &moved);
  EXPECT_TRUE(near(moved.position(), position));
  EXPECT_TRUE(near(moved.localScale(), scale));

  // With false the local values stay as they are, here the former world values, so the object
  // jumps to another place in the world.
  moved.setParent(&to, false);
  EXPECT_TRUE(near(moved.localPosition(), position));
  EXPECT_TRUE(near(moved.localScale(), scale));
  EXPECT_FALSE(near(moved.position(), position));
}

TEST_F(SceneTest, SetParentRefusesMovesThatCannotBeMade) {
  Scene other;
  Object& elsewhere = other.createObject("elsewhere");
  Object& parent = scene.createObject("parent");
  Object& child = scene.createObject("child", &parent);
  // Belongs to no scene, and neither does its child, which provides the two cases with objects
  // from outside.
  auto detached = std::make_unique<Object>("detached");
  Object& detachedChild = detached->addChild(std::make_unique<Object>("detachedChild"));
  struct Case {
    const char* name;
    Object& moved;
    Object* to;
  };
  const Case cases[] = {
      {"under its own child", parent, &child},
      {"into another scene", child, &elsewhere},
      {"from outside a scene into one", detachedChild, &parent},
      {"to the top level of no scene", detachedChild, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorLog errors;
    Object* before = c.moved.parent();
    c.moved.setParent(c.to);
    // A refused move leaves the parent unchanged and logs one line; the counts after the loop show
    // that no child list was touched either.
    EXPECT_EQ(c.moved.parent(), before);
    EXPECT_EQ(errors.lines.size(), 1u);
  }
  EXPECT_EQ(elsewhere.childCount(), 0u);
  EXPECT_EQ(parent.childCount(), 1u);
}

TEST(Euler, AnglesComeBackFromTheRotationTheyMake) {
  struct Case {
    glm::vec3 angles;
    glm::vec3 back;  // in [0, 360), x within 90 of 0
  };
  // Beyond 90 degrees x is written another way: 120 about x is the same rotation as (60, 180,
  // 180). At x of 90 or 270, y and z turn about one axis, and these rows expect all of that turn
  // in y.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 0, 0}, {30, 0, 0}},
      {{0, 45, 0}, {0, 45, 0}},
      {{0, 0, 60}, {0, 0, 60}},
      {{0, 90, 0}, {0, 90, 0}},
      {{0, 180, 0}, {0, 180, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{80, 170, 10}, {80, 170, 10}},
      {{300, 10, 350}, {300, 10, 350}},
      {{90, 30, 0}, {90, 30, 0}},
      {{270, 45, 0}, {270, 45, 0}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{120, 0, 0}, {60, 180, 180}},
      {{0, 400, 0}, {0, 40, 0}},
      {{-1e-5f, -1e-6f, -1e-7f}, {0, 0, 0}},  // just below 0: must not read 360
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
    const glm::quat rotation = quatFromEuler(c.angles);
    const glm::vec3 back = eulerFromQuat(rotation);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      // Adding 360 to -1e-5 in float rounds to exactly 360, so bringing an angle into range by
      // addition alone would fail here.
      EXPECT_LT(back[i], 360.0f);
      // The remainder measures the distance around the circle, so 359.999 against 0 counts as
      // 0.001 apart.
      EXPECT_NEAR(std::remainder(back[i] - c.back[i], 360.0f), 0.0f, 1e-2f) << "angle " << i;
    }
    // Different angles can describe one rotation, so the rotation rebuilt from the result is
    // compared as well.
    EXPECT_TRUE(sameRotation(quatFromEuler(back), rotation));
  }
}

TEST(Euler, AnglesApplyZThenXThenY) {
  struct Case {
    glm::vec3 angles;
    glm::vec3 from;
    glm::vec3 to;
  };
  // The two-angle rows tell the orders apart. With (90, 90, 0), x takes +z to -y and y leaves it
  // there; with y first, +z would go to +x and stay.
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},  // x first: y after it leaves -y alone
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // z first: y after it leaves +y alone
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // z first, then x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
    EXPECT_TRUE(near(quatFromEuler(c.angles) * c.from, c.to));
  }
}

TEST_F(SceneTest, WorldPositionFollowsRotatedAndScaledParents) {
  Object& parent = scene.createObject("parent");
  parent.setPosition({10, 0, 0});
  parent.setEulerAngles({0, 90, 0});
  parent.setLocalScale(glm::vec3(2));
  Object& child = scene.createObject("child", &parent);
  child.setLocalPosition({1, 0, 0});
  Object& grandchild = scene.createObject("grandchild", &child);
  grandchild.setLocalPosition({0, 0, 1});

  // The offset (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0, -2) and is added to (10, 0, 0). The
  // grandchild's (0, 0, 1) becomes (2, 0, 0) on top of that.
  EXPECT_TRUE(near(child.position(), {10, 0, -2}));
  EXPECT_TRUE(near(grandchild.position(), {12, 0, -2}));
  EXPECT_TRUE(near(grandchild.lossyScale(), glm::vec3(2)));
  EXPECT_TRUE(near(grandchild.eulerAngles(), {0, 90, 0}));
  EXPECT_TRUE(near(glm::vec3(grandchild.localToWorld() * glm::vec4(0, 0, 0, 1)), {12, 0, -2}));

  grandchild.setPosition({0, 5, 0});
  EXPECT_TRUE(near(grandchild.position(), {0, 5, 0}));
  // From the child at (10, 0, -2) the target lies at (-10, 5, 2). Turning that back by 90 degrees
  // gives (-2, 5, -10), and halving it gives the local position.
  EXPECT_TRUE(near(grandchild.localPosition(), {-1.0f, 2.5f, -5.0f}));
}

TEST_F(SceneTest, AWorldTransformReadBeforeAChangeAboveFollowsTheChange) {
  struct Change {
    const char* name;
    std::function<void(Object& parent, Object& other)> apply;
    glm::vec3 childAt;
  };
  // The child sits at (1, 0, 0) below its parent, so each expected place is that offset after the
  // change: turned by 90 degrees about y it points to -z, and with the scale of 3 it lies at x 3.
  const std::vector<Change> changes{
      {"the parent moves",
       [](Object& p, Object&) {
         p.setLocalPosition({10, 0, 0});
       },
       {11, 0, 0}},
      {"the parent turns",
       [](Object& p, Object&) {
         p.setLocalEulerAngles({0, 90, 0});
       },
       {0, 0, -1}},
      {"the parent grows", [](Object& p, Object&) { p.setLocalScale(glm::vec3(3)); }, {3, 0, 0}},
      {"the parent is placed in the world",
       [](Object& p, Object&) {
         p.setPosition({0, 4, 0});
       },
       {1, 4, 0}},
      {"the parent is set turning",
       [](Object& p, Object&) {
         p.setRotation(quatFromEuler({0, 180, 0}));
       },
       {-1, 0, 0}},
      {"the parent goes under another",
       [](Object& p, Object& o) { p.setParent(&o, false); },
       {1, 0, 7}},
  };
  for (const Change& change : changes) {
    Object& other = scene.createObject("other");
    other.setPosition({0, 0, 7});
    Object& parent = scene.createObject("parent");
    Object& child = scene.createObject("child", &parent);
    child.setLocalPosition({1, 0, 0});
    // This read comes before the change on purpose: a world transform remembered from here would
    // give the old place below.
    ASSERT_TRUE(near(child.position(), {1, 0, 0}));
    const std::uint64_t before = parent.transformStamp();

    change.apply(parent, other);
    EXPECT_GT(parent.transformStamp(), before) << change.name;
    // Stamps are drawn from one count shared by all objects, so no object's stamp can exceed that
    // count.
    EXPECT_LE(parent.transformStamp(), Object::transformChanges()) << change.name;
    EXPECT_TRUE(near(child.position(), change.childAt)) << change.name;
    // The matrix is checked beside the position, so that both ways of reading the transform have
    // to follow the change.
    EXPECT_TRUE(near(glm::vec3(child.localToWorld() * glm::vec4(0, 0, 0, 1)), change.childAt))
        << change.name;
    // The parent goes first: in the last case it lies under the other object, and destroying that
    // one first would take the parent along and leave this reference dangling.
    scene.destroyImmediate(parent);
    scene.destroyImmediate(other);
  }
}

TEST_F(SceneTest, ReadingATransformChangesNoStampAndACopyStandsWhereItsOriginalDoes) {
  Object& parent = scene.createObject("parent");
  parent.setLocalPosition({2, 0, 0});
  Object& child = scene.createObject("child", &parent);
  child.setLocalEulerAngles({0, 90, 0});
  // Taken after the setters, which raise the count, so the reads that follow must leave it exactly
  // here.
  const std::uint64_t changes = Object::transformChanges();
  (void)child.position();
  (void)child.rotation();
  (void)child.localToWorld();
  (void)child.worldToLocal();
  EXPECT_EQ(Object::transformChanges(), changes);

  Object& copy = scene.instantiate(parent);
  EXPECT_EQ(copy.localMatrix(), parent.localMatrix());
  EXPECT_EQ(copy.child(0)->localToWorld(), child.localToWorld());
  // Moves the copy only: its own child follows to x 5 while the original's child stays at x 2.
  copy.setLocalPosition({5, 0, 0});
  EXPECT_TRUE(near(copy.child(0)->position(), {5, 0, 0}));
  EXPECT_TRUE(near(child.position(), {2, 0, 0}));
}

// Kinds for the kind checks: a plain component, a behaviour, one kind below it, and a class
// beside the component classes that a kind also derives from.
class Tagged {
 public:
  virtual ~Tagged() = default;
};
class Plain : public Cloneable<Plain> {};
class Walker : public Cloneable<Walker, Behaviour> {};
// Tagged is a second base, so its pointer may differ from the component's address, and a cast has
// to adjust it and not just reinterpret it.
class Runner : public Cloneable<Runner, Walker>, public Tagged {};

TEST(ComponentCast, AnswersAsDynamicCastDoesHoweverOftenItIsAsked) {
  Object object("object");
  std::vector<Component*> all{&object.addComponent<Plain>(), &object.addComponent<Walker>(),
                              &object.addComponent<Runner>()};
  // Asks the same questions again, so an answer that was remembered from an earlier round has to
  // be as right as the first.
  for (int round = 0; round < 3; ++round) {
    for (Component* c : all) {
      // Each component is asked for each kind, so the refusals, where both casts give null, are
      // compared as well as the matches.
      EXPECT_EQ(componentCast<Plain>(c), dynamic_cast<Plain*>(c)) << c->kindName();
      EXPECT_EQ(componentCast<Behaviour>(c), dynamic_cast<Behaviour*>(c));
      EXPECT_EQ(componentCast<Walker>(c), dynamic_cast<Walker*>(c));
      EXPECT_EQ(componentCast<Runner>(c), dynamic_cast<Runner*>(c));
      EXPECT_EQ(componentCast<Tagged>(c), dynamic_cast<Tagged*>(c));
      const Component* constant = c;
      EXPECT_EQ(componentCast<Tagged>(constant), dynamic_cast<const Tagged*>(constant));
    }
  }
  EXPECT_EQ(componentCast<Walker>(static_cast<Component*>(nullptr)), nullptr);
  EXPECT_EQ(object.getComponent<Tagged>(), dynamic_cast<Tagged*>(all[2]));
  // The runner is a walker too, but the walker was added earlier, and the first match in that
  // order is returned.
  EXPECT_EQ(object.getComponent<Walker>(), all[1]);
  std::vector<Behaviour*> behaviours;
  object.getComponentsInChildren(behaviours);
  EXPECT_EQ(behaviours, (std::vector<Behaviour*>{dynamic_cast<Behaviour*>(all[1]),
                                                 dynamic_cast<Behaviour*>(all[2])}));
}

class Listener : public Cloneable<Listener, Behaviour> {
 public:
  int hits = 0;
  int lastDamage = 0;

 protected:
  bool receiveMessage(std::string_view method, const std::any& argument) override {
    if (method != "Hit") return false;
    ++hits;
    // any_cast needs the exact type: an argument that is not an int would throw, not convert.
    lastDamage = std::any_cast<int>(argument);
    return true;
  }
};

TEST_F(SceneTest, SendMessageReachesEveryBehaviourWithTheMethod) {
  Object& target = scene.createObject("target");
  auto& first = target.addComponent<Listener>();
  // Stands between the two listeners to show that a behaviour that does not take the message does
  // not stop it from reaching the next.
  target.addComponent<Probe>(trace, "without the method");
  auto& disabled = target.addComponent<Listener>();
  disabled.setEnabled(false);

  EXPECT_TRUE(target.sendMessage("Hit", 5));
  EXPECT_EQ(first.hits, 1);
  EXPECT_EQ(first.lastDamage, 5);
  // Being disabled stops the frame calls but not messages.
  EXPECT_EQ(disabled.hits, 1);
  // The result is true only if some behaviour accepted the message, so an unknown name and an
  // object without behaviours both give false.
  EXPECT_FALSE(target.sendMessage("Heal", 5));
  EXPECT_FALSE(scene.createObject("plain").sendMessage("Hit", 5));

  auto copy = target.clone();
  EXPECT_FALSE(copy->sendMessage("Hit", 6)) << "outside a scene behaviours are inert";
  // The 5 was copied with the listener, and the 6 sent to the copy never arrived.
  EXPECT_EQ(copy->getComponent<Listener>()->lastDamage, 5);
}

class Mesh : public Cloneable<Mesh> {
 public:
  explicit Mesh(std::string made) : shape(std::move(made)) {}
  std::string shape;
};
// Derives from Component directly and so lacks what Cloneable provides, the kind name included,
// which it has to supply itself.
class Uncopyable : public Component {
 public:
  std::string_view kindName() const override { return "Uncopyable"; }
};

TEST_F(SceneTest, CloneCopiesChildrenAndCloneableComponents) {
  Object& original = scene.createObject("Car");
  original.setTag("Vehicle");
  original.setPersistent(true);
  original.setLocalPosition({1, 2, 3});
  original.addComponent<Mesh>("body");
  original.addComponent<Uncopyable>();
  Object& wheel = scene.createObject("Wheel", &original);
  wheel.setActive(false);
  wheel.addComponent<Mesh>("wheel");
  scene.createObject("Hub", &wheel);

  ErrorLog warnings;
  auto copy = original.clone();
  EXPECT_TRUE(warnings.mentions("Uncopyable"));
  EXPECT_EQ(copy->scene(), nullptr);
  EXPECT_EQ(copy->name(), "Car");
  EXPECT_EQ(copy->tag(), "Vehicle");
  EXPECT_TRUE(copy->persistent());
  EXPECT_TRUE(near(copy->localPosition(), {1, 2, 3}));
  // Two components were added to the original; the one that cannot be copied is left out with a
  // warning, and the copy is still made.
  EXPECT_EQ(copy->componentCount(), 1u);
  Object* copiedWheel = copy->findPath("Wheel");
  ASSERT_NE(copiedWheel, nullptr);
  EXPECT_NE(copiedWheel, &wheel);
  EXPECT_FALSE(copiedWheel->activeSelf());
  EXPECT_NE(copy->findPath("Wheel/Hub"), nullptr);
  Mesh* copiedMesh = copiedWheel->getComponent<Mesh>();
  ASSERT_NE(copiedMesh, nullptr);
  // A copied component has to point to its new owner; keeping the old pointer would make it act on
  // the original wheel.
  EXPECT_EQ(&copiedMesh->object(), copiedWheel);

  copiedMesh->shape = "flat";
  copiedWheel->setName("Spare");
  EXPECT_EQ(wheel.getComponent<Mesh>()->shape, "wheel");
  EXPECT_EQ(wheel.name(), "Wheel");
}

// The co_return is what makes this a coroutine; the sequence ends without waiting for anything.
Sequence nothing() {
  co_return;
}

TEST_F(SceneTest, ACopiedObjectsBehavioursDoNothingUntilItEntersAScene) {
  Object& original = scene.createObject("original");
  original.addComponent<Probe>(trace, "original");
  scene.tick(0.02f);
  trace.clear();

  auto copy = original.clone();
  // The copy writes into the same trace, so it needs its own label to be told apart from the
  // original.
  copy->getComponent<Probe>()->label = "copy";
  // Switching off and on would call disable and enable inside a scene; outside one it has to leave
  // no trace.
  copy->setActive(false);
  copy->setActive(true);
  {
    ErrorLog errors;
    copy->getComponent<Probe>()->startSequence(nothing());
    // Starting a sequence outside a scene is refused with one logged line and does not crash.
    EXPECT_EQ(errors.lines.size(), 1u);
  }
  scene.tick(0.02f);
  EXPECT_TRUE(callsOf(trace, "copy").empty());

  // The scene takes ownership here. The copy gets its own awake although the original had long
  // been awake, so that state is not carried over by cloning.
  scene.adopt(std::move(copy));
  EXPECT_EQ(callsOf(trace, "copy"), (Trace{"awake", "enable"}));
  scene.tick(0.02f);
  EXPECT_EQ(callsOf(trace, "copy"), (Trace{"awake", "enable", "start", "fixed", "update", "late"}));
}

// Waits before it writes, so starting it leaves no entry. It never returns by itself, and the
// trace behind the pointer must outlive it.
Sequence noteEveryFrame(Trace* trace) {
  for (;;) {
    co_await nextFrame();
    trace->push_back("sequences");
  }
}
// The same loop, but resumed after rendering, so its entry falls between render and the delayed
// destruction.
Sequence noteEveryEndOfFrame(Trace* trace) {
  for (;;) {
    co_await endOfFrame();
    trace->push_back("end of frame");
  }
}

TEST_F(SceneTest, AFrameRunsItsPartsInPhaseOrder) {
  // Makes a system that writes its name whenever it runs; the captured pointers refer to string
  // literals, which stay valid.
  auto system = [this](const char* name) { return [this, name](float) { trace.push_back(name); }; };
  // Added out of phase order on purpose, so the order in the trace comes from the phases. Within
  // one phase the order of adding counts, as the two animation systems show.
  scene.addSystem(Phase::Render, system("render"));
  scene.addSystem(Phase::Animation, system("animation 1"));
  scene.addSystem(Phase::Physics, system("physics"));
  scene.addSystem(Phase::Animation, system("animation 2"));
  scene.addSystem(Phase::Input, system("input"));
  Object& object = scene.createObject("object");
  auto& probe = object.addComponent<Probe>(trace, "b");
  probe.startSequence(noteEveryFrame(&trace));
  probe.startSequence(noteEveryEndOfFrame(&trace));
  // The object asks for its end during rendering, yet its end-of-frame sequence still runs before
  // disable and destroy.
  scene.addSystem(Phase::Render, [&](float) { scene.destroy(object); });
  trace.clear();

  // 0.04 s hold two steps of 0.02 s, and in each one the behaviours' fixed update comes before the
  // physics systems.
  scene.tick(0.04f);
  EXPECT_EQ(trace, (Trace{"input", "b:start", "b:fixed", "physics", "b:fixed", "physics",
                          "b:update", "sequences", "animation 1", "animation 2", "b:late", "render",
                          "end of frame", "b:disable", "b:destroy"}));
}

TEST_F(SceneTest, PhysicsStepsFollowTheTimeTheFramesAccumulate) {
  struct Case {
    float frame;
    int frames;
    int steps;
  };
  // Time left over carries into the next frame: frames of 0.05 s hold two and a half steps each,
  // so 20 of them make 50. Seven frames of 0.01 s make three steps and leave 0.01 s waiting.
  const Case cases[] = {{1.0f / 60.0f, 60, 50}, {0.02f, 50, 50}, {0.05f, 20, 50},
                        {0.01f, 7, 3},          {0.1f, 3, 15},   {1.0f / 30.0f, 30, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    Scene fresh;
    // All expected step counts rest on this step length, so the test stops here if the default
    // differs.
    ASSERT_FLOAT_EQ(fresh.clock().fixedDeltaTime, 0.02f);
    int steps = 0;
    fresh.addSystem(Phase::Physics, [&](float step) {
      EXPECT_FLOAT_EQ(step, 0.02f);
      ++steps;
    });
    for (int i = 0; i < c.frames; ++i) fresh.tick(c.frame);
    EXPECT_EQ(steps, c.steps);
    // Fixed time counts whole steps only: after 0.07 s of frames it stands at 0.06.
    EXPECT_NEAR(fresh.clock().fixedTime, 0.02 * c.steps, 1e-6);
  }
}

TEST_F(SceneTest, AFrameLongerThanTheMaximumIsCut) {
  struct Case {
    float delta;
    float taken;
  };
  // A frame is kept within 0 and a third of a second; a negative length and NaN both count as no
  // time, so neither can turn the clock back or spoil it.
  const Case cases[] = {{0.1f, 0.1f},
                        {10.0f, 1.0f / 3.0f},
                        {-1.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    Scene fresh;
    // Starts at a value no case expects, so a system that was never called cannot pass for one
    // that was given 0.
    float updatedWith = -1.0f;
    fresh.addSystem(Phase::Animation, [&](float delta) { updatedWith = delta; });
    fresh.tick(c.delta);
    EXPECT_FLOAT_EQ(fresh.clock().deltaTime, c.taken);
    EXPECT_FLOAT_EQ(updatedWith, c.taken);
    EXPECT_NEAR(fresh.clock().time, c.taken, 1e-6);
  }
}

}  // namespace
}  // namespace engine
