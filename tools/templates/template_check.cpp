// template_check: checks the obstacle templates, the six gun templates and the main scene, and
// draws them for a look.
//
//   template_check ASSETS                          every check; exit 1 when one fails
//   template_check ASSETS --preview FILE [--view play|bonus|guns|obstacles] [--gun N] [--fire]
//                                                  one frame as a PNG (needs a display: Xvfb)
//
// The checks load each file with the engine's own readers and fail on any warning or error
// they log, then hold the content to the rules the game relies on (see README.md here).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/platform/app.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_components.h"
#include "engine/render/particles.h"
#include "engine/render/render_components.h"
#include "engine/render_gl/backdrop.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_components.h"

namespace {

using engine::Object;

// The game's behaviours a scene may carry. The checks read content only, so each is a stand-in
// that just keeps its kind's name (the game itself is checked by its own tests).
const char* const kGameKinds[] = {"GameManager",  "Prompt",  "ShakeCamera",   "CameraFilter",
                                  "FollowTarget", "CamMove", "DestroyByTime", "SDKManager"};

// Being Cloneable, it is copied along when a template is instantiated, and the copy keeps the
// name.
class GameKind : public engine::Cloneable<GameKind, engine::Behaviour> {
 public:
  explicit GameKind(std::string kind) : _kind(std::move(kind)) {}
  std::string_view kindName() const override { return _kind; }

 private:
  std::string _kind;
};

bool hasKind(const Object& o, std::string_view kind) {
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (o.component(i)->kindName() == kind) return true;
  return false;
}

// --- what the content must be ---

// The colour the game paints every obstacle with (169, 120, 92), and the one darker shade the
// templates use for small details.
const glm::vec4 kObstacleColor(169 / 255.0f, 120 / 255.0f, 92 / 255.0f, 1.0f);
const glm::vec4 kTrimColor(140 / 255.0f, 94 / 255.0f, 69 / 255.0f, 1.0f);

struct ObstacleRule {
  const char* name;
  // Outer size x × y × z of the whole piece, as in tools/levelgen/README.md.
  glm::vec3 size;
  // Size of the mesh on the root itself, which patterns 11 to 14 measure.
  glm::vec3 rootMesh;
  // Pattern 5 spins it about the shot line, so the line through its middle stays open.
  bool openMiddle;
};

// checkObstacles wants these names and the paths in Config/obstacle to be the same set, so a new
// obstacle needs an entry in both. The preview loops over 14 rows by index and must follow a
// change in their number. The gate runs from -0.7 to 0.6 + 0.125 = 0.725, which gives its height
// of 1.425.
const ObstacleRule kObstacles[] = {
    {"cube", {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, false},
    {"pillar", {0.5f, 1.6f, 0.5f}, {0.5f, 1.6f, 0.5f}, false},
    {"bar_short", {0.3f, 1.3f, 0.3f}, {0.3f, 1.3f, 0.3f}, false},
    {"plank", {0.3f, 0.5f, 1.8f}, {0.3f, 0.5f, 1.8f}, false},
    {"disc", {0.25f, 1.0f, 1.0f}, {0.25f, 1.0f, 1.0f}, false},
    {"ring_block", {0.3f, 1.3f, 1.3f}, {0.3f, 1.3f, 1.3f}, true},
    {"bar_long", {0.3f, 2.4f, 0.3f}, {0.3f, 2.4f, 0.3f}, false},
    {"panel", {0.15f, 1.0f, 1.2f}, {0.15f, 1.0f, 1.2f}, false},
    {"ball", {0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}, false},
    {"paddle", {0.2f, 1.2f, 0.8f}, {0.2f, 1.2f, 0.8f}, false},
    {"cross", {0.3f, 1.4f, 1.4f}, {0.3f, 1.4f, 0.3f}, false},
    {"capsule", {0.4f, 1.8f, 0.4f}, {0.4f, 1.8f, 0.4f}, false},
    {"brick", {0.6f, 0.6f, 1.2f}, {0.6f, 0.6f, 1.2f}, false},
    // Posts 1.4 tall from y = -0.7, the top bar centred at y = +0.6.
    {"gate", {0.25f, 1.425f, 1.25f}, {0.25f, 1.4f, 1.25f}, true},
};

struct GunRule {
  int type;
  // The part after the last slash must also be the name of the template's root.
  const char* path;
  // Name of a direct child of the root; a deeper one is not found.
  const char* muzzle;
};

// Kept in the order of the types, because the preview takes row gunType - 1.
const GunRule kGuns[] = {
    {1, "Prefabs/gunP/Tow_Cannon2_n", "Tow_Cannon2_e"},
    {2, "Prefabs/gunP/Tow_Gauss3_n", "Tow_Gauss3_e"},
    {3, "Prefabs/gunP/Tow_Laser2_n", "Tow_Laser2_e"},
    {4, "Prefabs/gunP/Tow_Mortar3_n", "Tow_Mortar3_e"},
    {5, "Prefabs/gunP/Tow_Rocket2_2_n", "Tow_Rocket2_2_e"},
    {6, "Prefabs/gunP/Tow_Machinegun3_n", "Tow_Machinegun3_e"},
};

// The stage: gun root, its camera's offset, target root, the step's obstacle root.
const glm::vec3 kGunRoot(62.0f, 1.0f, -5.0f);
// Relative to the gun root, which puts the camera at (65, 3, -5). The shot line from there along
// -x passes through the obstacle root and then the target root, as both have y = 3 and z = -5.
const glm::vec3 kCameraOffset(3.0f, 2.0f, 0.0f);
const glm::vec3 kTargetRoot(40.0f, 3.0f, -5.0f);
const glm::vec3 kObstacleRoot(45.0f, 3.0f, -5.0f);
// Reaches from x = 65 to x = 37.9, which is 2.1 beyond the target root.
constexpr float kShotLength = 27.1f;
// The same 9:16 shape as the 1080 x 1920 canvas, so screen heights carry over.
constexpr int kScreenWidth = 540;
constexpr int kScreenHeight = 960;

// --- reporting ---

int failures = 0;
// What is being checked, for the failure lines. Each check sets it before its first expect, or
// failures would be put down to the previous content.
std::string current;

// Only counts and prints, so one run lists every problem it meets; main turns the count into the
// exit code.
void fail(const std::string& what) {
  ++failures;
  std::fprintf(stderr, "FAIL %s: %s\n", current.c_str(), what.c_str());
}

// The message is built even when the condition holds. A pointer used in the message therefore
// needs its own null check around the call.
void expect(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

std::string str(glm::vec3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
  return text;
}

// The tolerance holds for each axis by itself, not for the distance between the points.
bool near(glm::vec3 a, glm::vec3 b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

// Just over half a step of an 8-bit channel: a colour rounded to bytes passes, one that is a whole
// step off in a channel does not.
bool nearColor(glm::vec4 a, glm::vec4 b) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec4(0.6f / 255.0f)));
}

// --- geometry of a template tree ---

struct Box {
  // Starts inside out, so the first point added sets both corners, and a box that was given
  // nothing can be told by min.x > max.x.
  glm::vec3 min{1e9f};
  glm::vec3 max{-1e9f};
  void add(glm::vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  // Takes all eight corners through the matrix, since after a turn the old lowest and highest
  // corners need not be the extremes. The bits of i choose the corner: i = 5 gives hi.x, lo.y,
  // hi.z. For a turned mesh the result may be larger than the mesh itself.
  void add(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi) {
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
      add(glm::vec3(m * glm::vec4(c, 1.0f)));
    }
  }
  bool empty() const { return min.x > max.x; }
  glm::vec3 size() const { return max - min; }
};

// `object`'s matrix in the frame of `root` (an ancestor, or itself).
glm::mat4 matrixIn(const Object& object, const Object& root) {
  glm::mat4 m(1.0f);
  // Climbs from the object, putting each parent's matrix on the left: for root / arm / tip it
  // gives arm * tip. The root's own matrix is left out. If root is not an ancestor, the climb ends
  // at the top object and the result is in world space.
  for (const Object* at = &object; at && at != &root; at = at->parent()) m = at->localMatrix() * m;
  return m;
}

// Visits the object itself first and parents before their children, whether or not they are
// active.
void walk(const Object& object, const std::function<void(const Object&)>& visit) {
  visit(object);
  for (std::size_t i = 0; i < object.childCount(); ++i) walk(*object.child(i), visit);
}

// Every mesh that is drawn, in the root's frame.
Box visibleBounds(const Object& root) {
  Box box;
  walk(root, [&](const Object& o) {
    const auto* filter = o.getComponent<engine::MeshFilter>();
    const auto* renderer = o.getComponent<engine::MeshRenderer>();
    // A mesh counts only with a renderer that is present and enabled; a filter alone draws
    // nothing.
    if (!filter || !filter->mesh() || !renderer || !renderer->enabled()) return;
    box.add(matrixIn(o, root), filter->mesh()->boundsMin(), filter->mesh()->boundsMax());
  });
  return box;
}

// Looks at this object's own components, not its children's; the cast to the base class finds
// every type of collider.
std::vector<engine::Collider*> collidersOf(const Object& o) {
  std::vector<engine::Collider*> out;
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (auto* c = dynamic_cast<engine::Collider*>(o.component(i))) out.push_back(c);
  return out;
}

// A collider's box in its object's frame.
void colliderBox(const engine::Collider& c, glm::vec3& lo, glm::vec3& hi) {
  // A collider of any other type leaves lo and hi as they were, so the caller has to give them a
  // value first.
  if (const auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) {
    lo = c.center() - 0.5f * b->size();
    hi = c.center() + 0.5f * b->size();
  } else if (const auto* s = dynamic_cast<const engine::SphereCollider*>(&c)) {
    lo = c.center() - glm::vec3(s->radius());
    hi = c.center() + glm::vec3(s->radius());
  } else if (const auto* m = dynamic_cast<const engine::MeshBoundsCollider*>(&c)) {
    lo = m->min();
    hi = m->max();
  }
}

// --- loading ---

struct Loader {
  engine::Resources resources;
  std::vector<std::string> problems;
  explicit Loader(const std::string& assets) : resources(assets) {
    // Readers and component kinds must be registered before the first load, as a file is read with
    // the kinds known at that time.
    engine::registerTemplates(resources);
    engine::registerAudio(resources);
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::ui::registerUiComponents();
    engine::registerBackdropKind();
    engine::registerFractureComponents();
    for (const char* kind : kGameKinds)
      engine::component_kinds::add(
          kind, [kind](Object& object, const nlohmann::json&, const engine::ReadContext&) {
            // The lambda keeps a copy of the pointer, which stays valid because it points to a
            // string literal in kGameKinds.
            object.addComponent<GameKind>(kind);
            return true;
          });
    // The log has one sink and it captures this, so only one Loader may be alive at a time and it
    // must stay where it was built.
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      if (severity != engine::log::Severity::Info) problems.emplace_back(line);
    });
  }
  ~Loader() { engine::log::setSink({}); }

  // Fails for every warning or error logged since the last call.
  void reportLogged() {
    // Call it straight after a load, with current already set: the lines are blamed on whatever
    // current names. Clearing them afterwards keeps one file's warnings from failing the next.
    for (const std::string& line : problems) fail("logged: " + line);
    problems.clear();
  }
};

// --- obstacles ---

void checkObstacleTree(const ObstacleRule& rule, const Object& root) {
  expect(root.name() == rule.name, "the root is named '" + root.name() + "'");
  expect(root.tag() == "Obstacle", "the root's tag is '" + root.tag() + "', not Obstacle");
  expect(root.localPosition() == glm::vec3(0.0f), "the root is not at the origin");
  // A quaternion and its negative are the same rotation, hence the inner abs. The dot product with
  // the identity is w, the cosine of half the angle: a turn of 1 degree gives 0.99996, which is
  // already outside the tolerance.
  expect(std::abs(std::abs(glm::dot(root.localRotation(), glm::quat(1, 0, 0, 0))) - 1.0f) < 1e-6f,
         "the root is turned");
  expect(root.localScale() == glm::vec3(1.0f), "the root's scale is not 1");

  const auto* filter = root.getComponent<engine::MeshFilter>();
  const auto* renderer = root.getComponent<engine::MeshRenderer>();
  expect(filter && filter->mesh(), "the root has no mesh");
  expect(renderer != nullptr, "the root has no MeshRenderer for the game to paint");
  // Guarded because the message reads the mesh too; a missing mesh was reported above.
  if (filter && filter->mesh())
    expect(
        near(filter->mesh()->size(), rule.rootMesh, 0.011f),
        "the root's mesh measures " + str(filter->mesh()->size()) + ", not " + str(rule.rootMesh));
  if (renderer)
    expect(nearColor(renderer->sharedMaterial()->color(), kObstacleColor),
           "the root's colour is not the obstacle colour");

  // These sit on the root itself, so their boxes need no matrix before they are joined.
  const auto colliders = collidersOf(root);
  expect(!colliders.empty(), "the root has no collider");
  Box solid;
  for (const auto* c : colliders) {
    expect(!c->isTrigger(), "a collider is a trigger");
    // Zeros for a collider type that colliderBox does not know; it then adds just the origin.
    glm::vec3 lo(0.0f), hi(0.0f);
    colliderBox(*c, lo, hi);
    solid.add(glm::mat4(1.0f), lo, hi);
  }
  // The sum of min and max is twice the centre, so 0.06 lets the centre be 0.03 off. The gate,
  // from -0.7 to 0.725, sums to 0.025 and passes.
  if (!solid.empty())
    expect(
        near(solid.size(), rule.size, 0.03f) && near(solid.min + solid.max, glm::vec3(0), 0.06f),
        "the colliders span " + str(solid.size()) + ", not " + str(rule.size) + " about the root");

  const Box seen = visibleBounds(root);
  expect(!seen.empty(), "nothing of it is drawn");
  if (!seen.empty()) {
    const glm::vec3 s = seen.size();
    // The limits are uneven on purpose of the comparison: each axis may fall short by 0.011 but
    // exceed the size by 0.1, which leaves room for details standing out from the body.
    expect(glm::all(glm::greaterThanEqual(s, rule.size - 0.011f)) &&
               glm::all(glm::lessThanEqual(s, rule.size + 0.1f)),
           "what is drawn measures " + str(s) + ", not about " + str(rule.size));
  }

  walk(root, [&](const Object& o) {
    // The root has been checked above and, unlike its children, must have colliders.
    if (&o == &root) return;
    expect(collidersOf(o).empty(), "the child '" + o.name() +
                                       "' has a collider (a super shot would look for a fractured "
                                       "copy named after it)");
    if (const auto* r = o.getComponent<engine::MeshRenderer>()) {
      const glm::vec4 c = r->sharedMaterial()->color();
      expect(nearColor(c, kObstacleColor) || nearColor(c, kTrimColor),
             "the child '" + o.name() + "' is painted outside the obstacle's two colours");
    }
  });
}

// Rays along -x over a grid across the shot line: none meets two colliders, every hit names the
// root, and the middle is blocked or open as the rule says. Also with pattern 14's tilts.
void checkObstacleRays(const ObstacleRule& rule, const engine::Template& tpl) {
  for (float tilt : {0.0f, 36.0f, 25.0f}) {
    // A new scene for each tilt, so the copy from the previous one cannot be hit.
    engine::Scene scene;
    auto& world = engine::PhysicsWorld::attach(scene);
    Object& copy = scene.instantiate(tpl.root());
    copy.setPosition(kObstacleRoot);
    copy.setLocalEulerAngles(glm::vec3(tilt, 0.0f, 0.0f));
    std::vector<engine::RayHit> hits;
    int blocked = 0;
    // Rays that graze the join of two pieces may meet both (a hairline; a super shot would make
    // two fractured copies there); pieces that overlap would show as many more.
    int doubled = 0;
    int foreign = 0;
    for (int iy = -32; iy <= 32; ++iy)
      for (int iz = -32; iz <= 32; ++iz) {
        // The grid has 65 x 65 rays, 0.05 apart, reaching about 1.6 to each side; the longest
        // piece, 2.4, needs 1.2. The odd offsets keep rays away from the middle and from edges at
        // round sizes, where a hit could go either way. Each ray starts 5 in front of the piece
        // and ends 5 behind it.
        const glm::vec3 from =
            kObstacleRoot + glm::vec3(5.0f, static_cast<float>(iy) * 0.05f + 0.0131f,
                                      static_cast<float>(iz) * 0.05f + 0.0173f);
        world.raycastAll(from, glm::vec3(-1, 0, 0), 10.0f, hits);
        if (!hits.empty()) ++blocked;
        if (hits.size() > 1) ++doubled;
        for (const auto& h : hits)
          if (h.object.get() != &copy) ++foreign;
      }
    const std::string how = tilt == 0.0f ? "" : " (tilted " + std::to_string(int(tilt)) + ")";
    // Allows about 3 in 100: with 330 blocked rays, 10 doubled ones pass and 11 fail.
    expect(doubled * 33 <= blocked, std::to_string(doubled) + " of " + std::to_string(blocked) +
                                        " rays meet two of its colliders" + how);
    expect(foreign == 0, std::to_string(foreign) + " hits name another object than the root" + how);
    expect(blocked > 0, "no ray meets it" + how);
    // The exact middle, which the shifted grid never tests, is judged only for the upright piece.
    if (tilt == 0.0f) {
      world.raycastAll(kObstacleRoot + glm::vec3(5, 0, 0), glm::vec3(-1, 0, 0), 10.0f, hits);
      expect(hits.empty() == rule.openMiddle,
             rule.openMiddle ? "the shot line through its middle is not open"
                             : "the shot line through its middle is not blocked");
    }
  }
}

void checkObstacles(Loader& loader, const std::string& assets) {
  // Names are struck off as their rules are checked, so what is left at the end has no rule.
  // Together with the count check this compares the two lists in both directions.
  std::set<std::string> configured;
  std::ifstream in(assets + "/Config/obstacle.json");
  // With exceptions turned off, a missing or malformed file gives a discarded value; is_object is
  // then false and the check fails instead of throwing.
  const auto config = nlohmann::json::parse(in, nullptr, false);
  current = "Config/obstacle";
  expect(config.is_object() && config.contains("data"), "cannot be read");
  if (config.is_object() && config.contains("data"))
    for (const auto& row : config["data"])
      if (row.contains("path") && row["path"].is_string())
        configured.insert(row["path"].get<std::string>());

  for (const auto& rule : kObstacles) {
    current = std::string("Prefabs/Obstacle/") + rule.name;
    expect(configured.count(rule.name) == 1, "not named by Config/obstacle");
    configured.erase(rule.name);
    const auto tpl = loader.resources.load<engine::Template>(current);
    // Comes before the null check, so a failed load also prints the reason that was logged.
    loader.reportLogged();
    if (!tpl) {
      fail("cannot be loaded");
      // Goes on with the other obstacles, so one broken file does not hide problems in the rest.
      continue;
    }
    checkObstacleTree(rule, tpl->root());
    checkObstacleRays(rule, *tpl);
  }
  current = "Config/obstacle";
  for (const auto& extra : configured) fail("names '" + extra + "', which has no rule here");
}

// --- guns ---

// The camera of the stage, for seeing where a gun lands on the screen.
struct View {
  engine::Scene scene;
  engine::Camera* camera = nullptr;
  Object* holder = nullptr;
  View() {
    // The same parents and offsets as in the main scene, which checkScene holds to the same
    // constants; otherwise the heights measured here would not be those of the game.
    Object& gun = scene.createObject("Gun");
    gun.setPosition(kGunRoot);
    holder = &scene.createObject("gunObj", &gun);
    Object& eye = scene.createObject("Camera", &gun);
    eye.setLocalPosition(kCameraOffset);
    // A yaw of -90 degrees turns the camera to look along -x, the way of the shot.
    eye.setLocalEulerAngles(glm::vec3(0, -90, 0));
    camera = &eye.addComponent<engine::Camera>();
  }
  // -1 at the bottom of the screen, +1 at the top.
  float screenY(glm::vec3 world) const {
    const glm::vec3 p = camera->worldToScreenPoint(world, kScreenWidth, kScreenHeight);
    // Maps pixels counted from the bottom to -1..1: 0 gives -1, 480 gives 0 and 960 gives 1.
    return p.y / kScreenHeight * 2.0f - 1.0f;
  }
};

void checkGun(Loader& loader, const GunRule& rule) {
  current = rule.path;
  const auto tpl = loader.resources.load<engine::Template>(rule.path);
  loader.reportLogged();
  if (!tpl) {
    fail("cannot be loaded");
    return;
  }
  const Object& root = tpl->root();
  // Cuts off the folder: "Prefabs/gunP/Tow_Laser2_n" leaves "Tow_Laser2_n".
  const std::string file = std::string(rule.path).substr(std::string("Prefabs/gunP/").size());
  expect(root.name() == file, "the root is named '" + root.name() + "'");
  expect(root.localPosition() == glm::vec3(0.0f), "the root is not at the origin");
  expect(std::abs(std::abs(glm::dot(root.localRotation(), glm::quat(1, 0, 0, 0))) - 1.0f) < 1e-6f,
         "the root is turned");
  expect(root.localScale() == glm::vec3(1.0f), "the root's scale is not 1");

  // Includes the root, so no part of the gun may have a tag, a collider, a camera or a light.
  walk(root, [&](const Object& o) {
    expect(o.tag().empty(), "'" + o.name() + "' has the tag '" + o.tag() + "'");
    expect(collidersOf(o).empty(), "'" + o.name() + "' has a collider, which a shot could meet");
    expect(!o.getComponent<engine::Camera>() && !o.getComponent<engine::Light>(),
           "'" + o.name() + "' carries a camera or a light");
  });

  const auto* animator = root.getComponent<engine::Animator>();
  expect(animator != nullptr, "the root has no Animator");
  if (animator) {
    const auto* state = animator->findState("animation");
    expect(state != nullptr, "the Animator has no state 'animation'");
    if (state) {
      // The preview relies on the lower limit too: its picture is taken about 0.1 s after the
      // animation starts.
      expect(state->duration >= 0.1f && state->duration <= 0.25f && !state->loop,
             "'animation' is not a short one-off");
      float back = 0.0f;
      // The gun shoots along -x, so a kick back is a positive x; the furthest key counts, wherever
      // it comes in the list.
      for (const auto& k : state->keys) back = std::max(back, k.position.x);
      expect(back > 0.02f, "'animation' does not kick the model back along +x");
      const auto& last = state->keys.back();
      // Compared exactly: any remainder would leave the model shifted or scaled after a shot.
      expect(last.position == glm::vec3(0) && last.scale == glm::vec3(1),
             "'animation' does not end where it began");
    }
  }

  const Object* muzzle = root.findChild(rule.muzzle);
  expect(muzzle != nullptr, std::string("there is no direct child '") + rule.muzzle + "'");
  const Box seen = visibleBounds(root);
  if (muzzle) {
    const auto* flash = muzzle->getComponent<engine::ParticleEmitter>();
    expect(flash != nullptr, "the muzzle has no ParticleEmitter");
    if (flash)
      expect(!flash->settings().playOnAwake && !flash->settings().loop,
             "the muzzle flash plays on its own");
    // The 0 in the last place makes this a direction, so the muzzle's position has no part in it.
    // The muzzle's own +z is what must point along the shot; 0.9 allows about 26 degrees between
    // them.
    const glm::vec3 aim = glm::vec3(matrixIn(*muzzle, root) * glm::vec4(0, 0, 1, 0));
    expect(glm::dot(glm::normalize(aim), glm::vec3(-1, 0, 0)) > 0.9f,
           "the muzzle does not look along the shot (-x)");
    // The front is the lowest x of what is drawn; the muzzle may lie up to 0.2 behind it.
    expect(muzzle->localPosition().x <= seen.min.x + 0.2f, "the muzzle is not at the front");
  }

  // Where it stands and how it shows: on the floor, below the middle of the screen (where the
  // target and the obstacles are), but in sight at the bottom.
  expect(std::abs(seen.min.y + 1.0f) < 0.02f, "it does not stand on the floor (1 below its root)");
  // Gun and camera are measured from the same root, so the model must end before x = 3 - 0.6 =
  // 2.4.
  expect(seen.max.x < kCameraOffset.x - 0.6f, "it reaches the camera");
  View view;
  Object& copy = view.scene.instantiate(root, view.holder);
  // Starts far below the screen, so the first corner replaces it. A gun without meshes keeps -10
  // and fails the check that it shows.
  float top = -10.0f;
  walk(copy, [&](const Object& o) {
    const auto* filter = o.getComponent<engine::MeshFilter>();
    if (!filter || !filter->mesh()) return;
    Box world;
    world.add(o.localToWorld(), filter->mesh()->boundsMin(), filter->mesh()->boundsMax());
    // Every corner is projected, because with perspective a nearer corner can land higher or lower
    // than a farther one of the same height.
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 c((i & 1) ? world.max.x : world.min.x, (i & 2) ? world.max.y : world.min.y,
                        (i & 4) ? world.max.z : world.min.z);
      top = std::max(top, view.screenY(c));
    }
  });
  expect(top < -0.25f, "it reaches up to " + std::to_string(top) + " of the screen's height");
  // With the check above, the top must lie between 120 and 360 pixels from the bottom of a 960
  // pixel screen.
  expect(top > -0.75f, "it hardly shows: its top is at " + std::to_string(top));
}

// --- scene ---

bool topLevel(const engine::Scene& scene, const Object* o) {
  // Needed because Scene::find also returns nested objects, such as gunObj under the Gun. A null
  // pointer gives false.
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (scene.root(i) == o) return true;
  return false;
}

// Anchors in opposite corners with no offsets make the rect equal to its parent's at any size. An
// object without a RectTransform gives false.
bool fullStretch(const Object& o) {
  const auto* r = o.getComponent<engine::ui::RectTransform>();
  return r && r->anchorMin() == glm::vec2(0) && r->anchorMax() == glm::vec2(1) &&
         r->offsetMin() == glm::vec2(0) && r->offsetMax() == glm::vec2(0);
}

void checkScene(Loader& loader) {
  current = "Scenes/Main";
  engine::Scene scene;
  auto& world = engine::PhysicsWorld::attach(scene);
  // A failed load does not end the check; the lookups below then find nothing, and each one tests
  // its pointer before using it.
  expect(engine::loadScene(scene, loader.resources, "Scenes/Main"), "cannot be loaded");
  loader.reportLogged();

  const Object* manager = scene.find("GameManager");
  expect(manager && hasKind(*manager, "GameManager"), "no GameManager behaviour");

  const Object* gun = scene.find("Gun");
  expect(gun != nullptr, "no Gun");
  if (gun) {
    expect(topLevel(scene, gun) && gun->tag() == "Gun", "Gun is not a tagged top object");
    expect(near(gun->position(), kGunRoot, 1e-4f), "Gun stands at " + str(gun->position()));
    // Has to be empty in the file, since gun models are placed under it.
    const Object* holder = gun->findChild("gunObj");
    expect(holder && holder->localPosition() == glm::vec3(0) && holder->childCount() == 0,
           "no empty gunObj at the Gun's origin");
    // The gun plays the recoil of the model's parent.
    const auto* kick = holder ? holder->getComponent<engine::Animator>() : nullptr;
    expect(kick && kick->findState("animation"), "gunObj has no Animator with 'animation'");
    const Object* eye = gun->findChild("Camera");
    auto* camera = eye ? eye->getComponent<engine::Camera>() : nullptr;
    expect(camera != nullptr, "no Camera under the Gun");
    if (camera) {
      expect(near(eye->localPosition(), kCameraOffset, 1e-4f), "the Camera is not at (3, 2, 0)");
      expect(near(camera->forward(), glm::vec3(-1, 0, 0), 1e-4f),
             "the Camera does not look along -x");
      expect(camera->settings().isMain, "the Camera is not the main one");
      // Accepts 50 to 70 degrees.
      expect(std::abs(camera->settings().fieldOfView - 60.0f) <= 10.0f, "the field of view is off");
      expect(camera->settings().clearColor.a == 1.0f, "the clear colour is not opaque");
      const auto* filter = camera->findImageEffect("Lumo/Camera_Filter");
      // The CameraFilter puts its own effect on the camera; whatever stands there starts clear.
      expect(!filter || filter->material.color().a == 0.0f,
             "the Lumo/Camera_Filter effect is not clear");
      // The isMain setting alone does not rule out a second main camera, so the scene is asked
      // which one it picks.
      expect(engine::Camera::main(scene) == camera, "another camera is the main one");
      expect(hasKind(*eye, "ShakeCamera") && hasKind(*eye, "CameraFilter"),
             "the Camera lacks its ShakeCamera or its CameraFilter");
    }
  }
  const Object* target = scene.find("Target");
  expect(target && topLevel(scene, target) && near(target->position(), kTargetRoot, 1e-4f),
         "no Target at (40, 3, -5)");

  std::vector<engine::Light*> lights;
  std::vector<engine::Backdrop*> backdrops;
  std::vector<engine::MeshRenderer*> renderers;
  std::vector<engine::Collider*> colliders;
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    // The vectors are passed on from root to root; the counts below rely on each call adding to
    // them instead of replacing what they hold.
    scene.root(i)->getComponentsInChildren(lights);
    scene.root(i)->getComponentsInChildren(backdrops);
    scene.root(i)->getComponentsInChildren(renderers);
    scene.root(i)->getComponentsInChildren(colliders);
  }
  expect(lights.size() == 1, "not one light");
  expect(backdrops.size() == 1, "not one backdrop");
  expect(colliders.empty(), "the stage has colliders, which a shot could meet");
  int casting = 0;
  for (const auto* r : renderers) casting += r->castShadows() ? 1 : 0;
  expect(casting == 0, std::to_string(casting) +
                           " scenery meshes cast shadows (the renderer draws 32; keep them for "
                           "the obstacles and the target)");
  std::vector<engine::RayHit> hits;
  // The line starts at the camera, not at the gun model, so anything between the two would be
  // found as well.
  world.raycastAll(kGunRoot + kCameraOffset, glm::vec3(-1, 0, 0), kShotLength, hits);
  expect(hits.empty(), "the empty stage's shot line meets something");

  const Object* canvas = scene.find("Canvas");
  expect(canvas && canvas->getComponent<engine::ui::Canvas>() &&
             canvas->getComponent<engine::ui::RectTransform>(),
         "no Canvas with a canvas and a rect");
  if (canvas) {
    const auto* c = canvas->getComponent<engine::ui::Canvas>();
    expect(c && c->referenceResolution() == glm::vec2(1080, 1920), "the canvas is not 1080 x 1920");
    const char* layers[] = {"MapRoot", "MapEffectRoot", "UIRoot", "UIEffectRoot", "TipRoot"};
    expect(canvas->childCount() >= 5, "the canvas has fewer than five layer roots");
    // Compares by position, so the order of the layers matters, not just their presence. Further
    // children after the fifth are allowed, and a short canvas ends the loop early.
    for (std::size_t i = 0; i < 5 && i < canvas->childCount(); ++i) {
      const Object& layer = *canvas->child(i);
      expect(layer.name() == layers[i],
             "layer root " + std::to_string(i) + " is '" + layer.name() + "', not " + layers[i]);
      expect(fullStretch(layer), "'" + layer.name() + "' does not fill the canvas");
    }
    // Each step of this chain passes null on, so a missing UIEffectRoot fails the Prompt checks
    // without being dereferenced.
    const Object* effects = canvas->findChild("UIEffectRoot");
    const Object* prompt = effects ? effects->findChild("Prompt") : nullptr;
    const auto* text = prompt ? prompt->getComponent<engine::ui::Text>() : nullptr;
    expect(text && prompt->getComponent<engine::ui::RectTransform>(),
           "no Prompt text under UIEffectRoot");
    expect(prompt && hasKind(*prompt, "Prompt"), "the Prompt has no Prompt behaviour");
    // The tips stand over sky, white tiles and dimmed screens alike, so they wear an outline.
    if (text)
      expect(text->text().empty() && text->bold() && text->fontSize() >= 80.0f &&
                 text->color().a >= 1.0f && text->outlineColor().a > 0.5f &&
                 text->outlineWidth() >= 4.0f,
             "the Prompt is not an empty, large, bold, outlined text");
  }
  const Object* events = scene.find("EventSystem");
  expect(events && events->getComponent<engine::ui::EventSystem>(), "no EventSystem");
}

// --- a look ---

int preview(const std::string& assets, const std::string& file, const std::string& viewName,
            int gunType, bool fire) {
  // Comes first because its constructor registers the kinds that loadScene needs. Locals are
  // destroyed in reverse order: the scene, then the app, then the resources.
  Loader loader(assets);
  engine::App app;
  engine::Scene scene;
  if (!engine::loadScene(scene, loader.resources, "Scenes/Main")) return 1;
  Object* gun = scene.find("Gun");
  Object* holder = scene.find("gunObj");
  Object* eye = scene.find("Camera");
  if (!gun || !holder || !eye) return 1;

  // Gives null when the template cannot be loaded, so the lists built from it may hold nulls.
  // Without a parent, the local position is the world position.
  auto place = [&](const std::string& path, Object* parent, glm::vec3 at) -> Object* {
    const auto tpl = loader.resources.load<engine::Template>(path);
    if (!tpl) return nullptr;
    Object& o = scene.instantiate(tpl->root(), parent);
    o.setLocalPosition(at);
    return &o;
  };

  // Puts the camera at `from`, looking at `at`.
  auto look = [&](glm::vec3 from, glm::vec3 at) {
    // Pitch comes from the height of the direction and yaw from its x and z: (-1, 0, 0) gives a
    // yaw of -90, the same as the stage camera. The two points must differ, as a zero vector has
    // no direction.
    const glm::vec3 d = glm::normalize(at - from);
    // Taken off the Gun first, so that position and angles are set in world space.
    eye->setParent(nullptr);
    eye->setPosition(from);
    eye->setEulerAngles(glm::degrees(glm::vec3(-std::asin(d.y), std::atan2(d.x, d.z), 0.0f)));
  };

  std::vector<Object*> guns;
  // At x = 35, beyond the target, so the pieces stand apart from the gun and the target root.
  const glm::vec3 gallery = kObstacleRoot + glm::vec3(-10, 0, 0);
  if (viewName == "guns") {
    // Two rows of three, seen from in front and to one side so that the barrels show.
    for (int i = 0; i < 6; ++i) {
      // The whole-number division gives the row: i = 4 is row 1, column 1, which lands at y = 1.4
      // - 2.9 = -1.5 and z = 0.
      const auto row = static_cast<float>(i / 3), col = static_cast<float>(i % 3);
      guns.push_back(place(kGuns[i].path, nullptr,
                           gallery + glm::vec3(0, 1.4f - 2.9f * row, -2.2f + 2.2f * col)));
    }
    look(gallery + glm::vec3(-8.5f, 1.6f, -4.0f), gallery + glm::vec3(0, 0.2f, 0));
  } else if (viewName == "obstacles") {
    // Three rows of five, seen from the gun's side.
    for (int i = 0; i < 14; ++i) {
      // For example i = 7 is row 1, column 2, the centre of the grid at y = 0 and z = 0. With 14
      // pieces the last row has four.
      const auto row = static_cast<float>(i / 5), col = static_cast<float>(i % 5);
      place(std::string("Prefabs/Obstacle/") + kObstacles[i].name, nullptr,
            gallery + glm::vec3(0, 2.6f - 2.6f * row, -3.4f + 1.7f * col));
    }
    look(gallery + glm::vec3(15.0f, 1.6f, -1.5f), gallery + glm::vec3(0, 0, 0.2f));
  } else {
    // "bonus": the same from the first step of the bonus track.
    if (viewName == "bonus") gun->setPosition(glm::vec3(kGunRoot.x, kGunRoot.y, -59.5f));
    // The number is limited to 1..6 before it becomes an index, so 0 or a word, which atoi turns
    // into 0, shows the first gun and 9 the last. Any view name not matched above ends up in this
    // branch as well.
    guns.push_back(place(kGuns[std::clamp(gunType, 1, 6) - 1].path, holder, glm::vec3(0)));
    // A step's obstacles as a pattern lays them out, and the target if there is one yet.
    Object& step = scene.createObject("Obstacle1");
    // Moved to the obstacle root first, so the offsets below count from the shot line.
    step.setPosition(kObstacleRoot);
    place("Prefabs/Obstacle/bar_long", &step, glm::vec3(0, 0, -1.1f));
    place("Prefabs/Obstacle/cube", &step, glm::vec3(-1, 1.5f, 0.9f));
    place("Prefabs/Obstacle/disc", &step, glm::vec3(1, -1.3f, 0.7f));
    place("Prefabs/Target/target_1", scene.find("Target"), glm::vec3(0));
  }
  if (fire)
    for (Object* g : guns) {
      // A gun whose template did not load is null here.
      if (!g) continue;
      // Direct children are enough, as checkGun requires the muzzle to be one.
      for (std::size_t i = 0; i < g->childCount(); ++i)
        if (auto* flash = g->child(i)->getComponent<engine::ParticleEmitter>()) flash->play();
      if (auto* kick = g->getComponent<engine::Animator>()) kick->play("animation");
    }
  app.attach(scene);
  // Five frames take 0.083 s, which gets the flash and the recoil under way before the picture.
  for (int i = 0; i < 5; ++i) app.frame(1.0f / 60.0f);
  // Only asks for the picture; the next frame has to run before screenshotSaved can tell the
  // outcome.
  app.requestScreenshot(file);
  app.frame(1.0f / 60.0f);
  return app.screenshotSaved() ? 0 : 1;
}

}  // namespace

// Exits with 0 when all is well, 1 when a check or the preview fails and 2 for wrong arguments.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: template_check ASSETS [--preview FILE [--view play|bonus|guns|obstacles] "
                 "[--gun N] [--fire]]\n");
    return 2;
  }
  const std::string assets = argv[1];
  std::string previewFile, viewName = "play";
  int gunType = 1;
  bool fire = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but stands last falls through to the unknown option message.
    if (arg == "--preview" && i + 1 < argc)
      previewFile = argv[++i];
    else if (arg == "--view" && i + 1 < argc)
      viewName = argv[++i];
    else if (arg == "--gun" && i + 1 < argc)
      gunType = std::atoi(argv[++i]);
    else if (arg == "--fire")
      fire = true;
    else {
      std::fprintf(stderr, "template_check: unknown option '%s'\n", argv[i]);
      return 2;
    }
  }
  // A preview replaces the checks. The view, gun and fire options have no effect without it.
  if (!previewFile.empty()) return preview(assets, previewFile, viewName, gunType, fire);

  // One Loader serves all the checks, which is why each of them reports and clears the logged
  // lines after its own loads.
  Loader loader(assets);
  checkObstacles(loader, assets);
  for (const auto& rule : kGuns) checkGun(loader, rule);
  checkScene(loader);
  // Looked at only after every check has run, so the number covers obstacles, guns and scene
  // together.
  if (failures) {
    std::fprintf(stderr, "%d problem(s)\n", failures);
    return 1;
  }
  std::puts("obstacle, gun and scene templates: all good");
  return 0;
}
