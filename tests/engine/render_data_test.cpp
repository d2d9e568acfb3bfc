/*
 * Checks the data a renderer reads, without drawing anything: materials, camera mathematics, the
 * list of visible meshes, particles, animation and components built from JSON. Two fixtures hold a
 * scene with one object and a pointer to the component under test; the other cases build a scene,
 * a bare object or an object read from JSON. Time moves only when a test calls `simulate` or
 * `scene.tick`, so the expected positions and counts can be worked out by hand from step lengths
 * and settings. Destroyed objects and components are looked for again only after a further tick.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/primitives.h"
#include "engine/log/log.h"
#include "engine/render/render_components.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

using test_support::LogCapture;

// Takes away the part of the offset that runs along the ray and measures what is left. This holds
// only for a `direction` of length 1, which the ray test checks separately.
float distanceToRay(glm::vec3 point, const Ray& ray) {
  const glm::vec3 along = point - ray.origin;
  return glm::length(along - ray.direction * glm::dot(along, ray.direction));
}

// --- materials ---

TEST(MeshRenderer, SharesItsMaterialUntilItAsksForItsOwn) {
  // Instantiating copies the object but not the material: the prototype and both instances start
  // out pointing at this one.
  auto shared = std::make_shared<Material>("Standard", glm::vec4(1, 0, 0, 1));
  Object prototype("target");
  auto& original = prototype.addComponent<MeshRenderer>(shared);
  Scene scene;
  Object& first = scene.instantiate(prototype);
  Object& second = scene.instantiate(prototype);
  auto& a = *first.getComponent<MeshRenderer>();
  auto& b = *second.getComponent<MeshRenderer>();
  EXPECT_EQ(a.sharedMaterial(), shared);
  EXPECT_EQ(b.sharedMaterial(), shared);

  // The first call gives `a` a material of its own and puts it in place of the shared one. Later
  // calls return that same material, so a reference kept from the first stays the right one to
  // change.
  Material& own = a.material();
  own.setColor({0, 1, 0, 1});
  EXPECT_EQ(&a.material(), &own);
  EXPECT_EQ(a.sharedMaterial().get(), &own);
  EXPECT_EQ(b.sharedMaterial()->color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(original.sharedMaterial()->color(), glm::vec4(1, 0, 0, 1));

  // A change to the shared material still reaches `b`, which never asked for its own, and no
  // longer reaches `a`.
  shared->setColor({0, 0, 1, 1});
  EXPECT_EQ(b.sharedMaterial()->color(), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(a.sharedMaterial()->color(), glm::vec4(0, 1, 0, 1));

  // `a` already owns its material, so an instance made from it must not take that ownership along:
  // `c` has to make another copy, or painting `c` would repaint `a`.
  Object& copyOfFirst = scene.instantiate(first);
  auto& c = *copyOfFirst.getComponent<MeshRenderer>();
  c.material().setColor({1, 1, 1, 1});
  EXPECT_EQ(a.sharedMaterial()->color(), glm::vec4(0, 1, 0, 1));
}

// --- cameras ---

class TrackCamera : public testing::Test {
 protected:
  // At x = 10 looking down the track towards −x; world +z is on the right of the screen.
  TrackCamera() : object(scene.createObject("camera")) {
    object.setPosition({10, 1, 0});
    // A yaw of −90 degrees turns local +z to world −x.
    object.setEulerAngles({0, -90, 0});
    camera = &object.addComponent<Camera>(Camera::Settings{.fieldOfView = 60});
  }
  // Declared before `object`, because the constructor creates the object in this scene and members
  // are initialised in order of declaration.
  Scene scene;
  Object& object;
  Camera* camera = nullptr;
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
};

TEST_F(TrackCamera, LooksAlongItsLocalPlusZ) {
  EXPECT_NEAR(glm::distance(camera->forward(), glm::vec3(-1, 0, 0)), 0.0f, 1e-6f);
}

TEST_F(TrackCamera, PutsWorldPointsOnTheScreenFromTheBottomLeft) {
  // The 60 degree field of view is vertical, so half of it spans 10 · tan 30° ≈ 5.77 units upwards
  // at distance 10. The width follows from the aspect ratio: 5.77 · 800 / 600 ≈ 7.70.
  const float top = 10.0f * std::tan(glm::radians(30.0f));
  const float right = top * kWidth / kHeight;
  struct Case {
    const char* what;
    glm::vec3 world;
    glm::vec3 screen;
  };
  // Screen z is the distance from the eye along the view direction, in world units. At half the
  // distance the picture is half as wide, so at depth 5 an offset of −right / 2 already meets the
  // left edge.
  const Case cases[] = {
      {"straight ahead", {0, 1, 0}, {400, 300, 10}},
      {"top edge", {0, 1 + top, 0}, {400, 600, 10}},
      {"bottom edge", {0, 1 - top, 0}, {400, 0, 10}},
      {"right edge", {0, 1, right}, {800, 300, 10}},
      {"left edge, nearer", {5, 1, -right / 2}, {0, 300, 5}},
      {"bottom left corner", {0, 1 - top, -right}, {0, 0, 10}},
  };
  for (const Case& c : cases) {
    const glm::vec3 got = camera->worldToScreenPoint(c.world, kWidth, kHeight);
    EXPECT_NEAR(got.x, c.screen.x, 1e-2f) << c.what;
    EXPECT_NEAR(got.y, c.screen.y, 1e-2f) << c.what;
    EXPECT_NEAR(got.z, c.screen.z, 1e-4f) << c.what;
  }
  // This point lies 10 units behind the eye. The sign of z is what tells it from a point in front,
  // so callers must look at z before using x and y.
  EXPECT_LT(camera->worldToScreenPoint({20, 1, 0}, kWidth, kHeight).z, 0.0f);
}

// Goes from world to screen and back: the ray cast through a point's pixel must pass through the
// point again, whatever its depth.
TEST_F(TrackCamera, CastsRaysFromTheNearPlaneThroughWhatIsSeenThere) {
  const glm::vec3 points[] = {{0, 1, 0}, {-3, 2.5f, 1.5f}, {4, 0, -2}};
  for (const glm::vec3& p : points) {
    const glm::vec3 screen = camera->worldToScreenPoint(p, kWidth, kHeight);
    const Ray ray = camera->screenPointToRay(glm::vec2(screen), kWidth, kHeight);
    EXPECT_NEAR(distanceToRay(p, ray), 0.0f, 1e-3f);
    // The origin lies on the near plane, not at a fixed distance from the eye. Measured along
    // `forward` it is `nearClip` away for rays off the centre too, though the straight distance to
    // the eye is then longer.
    EXPECT_NEAR(glm::dot(ray.origin - object.position(), camera->forward()),
                camera->settings().nearClip, 1e-5f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  }
}

TEST_F(TrackCamera, AgreesWithTheMatricesARendererUses) {
  const glm::vec3 p(-2, 1.7f, 0.6f);
  // The cast matters: in whole numbers 800 / 600 would give an aspect ratio of 1.
  const glm::vec4 clip =
      camera->projectionMatrix(float(kWidth) / kHeight) * camera->viewMatrix() * glm::vec4(p, 1);
  const glm::vec3 screen = camera->worldToScreenPoint(p, kWidth, kHeight);
  // Dividing by w gives −1 to 1 across the view; halving and adding 0.5 makes that 0 to 1, which
  // the size turns into pixels. A clip x / w of 0 lands on pixel 400.
  EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * kWidth, screen.x, 1e-2f);
  EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * kHeight, screen.y, 1e-2f);
  // A negative determinant means that the view matrix mirrors as well as turns. Mirroring reverses
  // the winding of triangles, which matters to a renderer that culls faces by it.
  EXPECT_LT(glm::determinant(camera->viewMatrix()), 0.0f);
}

TEST_F(TrackCamera, TellsBoxesWhollyOutOfSightFromThoseWithAnyPartInIt) {
  const glm::mat4 viewProjection =
      camera->projectionMatrix(float(kWidth) / kHeight) * camera->viewMatrix();
  const float far = camera->settings().farClip;
  struct Case {
    const char* what;
    glm::vec3 center;
    glm::vec3 half;
    bool outside;
  };
  // The hard cases have a centre out of sight and a part in it. The box from the right spans z 1
  // to 199, and at that depth the view reaches to about 7.7. The one over the far plane begins at
  // 2 − 1.05 = 0.95 of the far distance. The box around the eye has corners both in front of and
  // behind it.
  const Case cases[] = {
      {"ahead", {0, 1, 0}, glm::vec3(0.5f), false},
      {"behind the eye", {20, 1, 0}, glm::vec3(0.5f), true},
      {"far off to the right", {0, 1, 100}, glm::vec3(0.5f), true},
      {"reaching in from the right", {0, 1, 100}, {0.5f, 0.5f, 99.0f}, false},
      {"around the eye", {10, 1, 0}, glm::vec3(2.0f), false},
      {"far beyond the far plane", {10 - 2 * far, 1, 0}, glm::vec3(1.0f), true},
      {"reaching back over the far plane", {10 - 2 * far, 1, 0}, {1.05f * far, 1, 1}, false},
  };
  for (const Case& c : cases) {
    // The box is given in its own space, from −half to +half, so the world matrix has to be part
    // of the matrix passed in.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), c.center);
    EXPECT_EQ(boxOutsideView(viewProjection * world, -c.half, c.half), c.outside) << c.what;
  }
}

// When several cameras qualify, the one created first wins. Switching off either the object or the
// component passes the role to the next, and switching the object on again gives it back.
TEST(Camera, MainIsTheFirstEnabledMainCameraOnAnActiveObject) {
  Scene scene;
  EXPECT_EQ(Camera::main(scene), nullptr);
  Object& ui = scene.createObject("ui");
  ui.addComponent<Camera>(Camera::Settings{.isMain = false});
  EXPECT_EQ(Camera::main(scene), nullptr);
  Object& first = scene.createObject("first");
  // Added with default settings, and expected to be the main camera below: `isMain` is true unless
  // a camera says otherwise.
  auto& firstCamera = first.addComponent<Camera>();
  Object& second = scene.createObject("second");
  auto& secondCamera = second.addComponent<Camera>();
  EXPECT_EQ(Camera::main(scene), &firstCamera);
  first.setActive(false);
  EXPECT_EQ(Camera::main(scene), &secondCamera);
  first.setActive(true);
  firstCamera.setEnabled(false);
  EXPECT_EQ(Camera::main(scene), &secondCamera);
  // The tick lets the destruction take effect. The first camera is still disabled, so no candidate
  // remains and the answer is null.
  scene.destroy(second);
  scene.tick(0.016f);
  EXPECT_EQ(Camera::main(scene), nullptr);
}

// --- what a renderer reads ---

TEST(RenderList, HoldsWhatIsVisibleWithItsWorldMatrix) {
  Scene scene;
  scene.createObject("camera").addComponent<Camera>();
  scene.createObject("sun").addComponent<Light>();
  RenderSettings::of(scene).ambientColor = {0.1f, 0.2f, 0.3f, 1};
  Object& parent = scene.createObject("parent");
  parent.setLocalPosition({0, 2, 0});
  // Makes an object with both parts that drawing needs, a mesh and a renderer. The cases below
  // then each break one condition.
  auto drawable = [&](const char* name, Object* under) -> Object& {
    Object& o = scene.createObject(name, under);
    o.addComponent<MeshFilter>(primitives::box());
    o.addComponent<MeshRenderer>();
    return o;
  };
  Object& shown = drawable("shown", &parent);
  shown.setLocalPosition({1, 0, 0});
  // Left out, in turn: an inactive object, a disabled renderer, a renderer without a mesh, and an
  // object that is active itself but has an inactive parent.
  drawable("hidden", &parent).setActive(false);
  drawable("disabled", nullptr).getComponent<MeshRenderer>()->setEnabled(false);
  scene.createObject("no mesh").addComponent<MeshRenderer>();
  Object& inactiveParent = scene.createObject("inactive parent");
  inactiveParent.setActive(false);
  drawable("under inactive", &inactiveParent);

  RenderList list;
  list.collect(scene);
  ASSERT_EQ(list.items.size(), 1u);
  // Compares addresses, which works because `primitives::box()` hands out the same mesh for the
  // same size.
  EXPECT_EQ(list.items[0].mesh, primitives::box().get());
  EXPECT_EQ(list.items[0].material, shown.getComponent<MeshRenderer>()->sharedMaterial().get());
  // Column 3 of the matrix holds the translation: the parent's (0, 2, 0) plus the local (1, 0, 0).
  EXPECT_EQ(glm::vec3(list.items[0].world[3]), glm::vec3(1, 2, 0));
  EXPECT_EQ(list.lights.size(), 1u);
  EXPECT_NE(list.camera, nullptr);
  EXPECT_EQ(list.ambientColor, glm::vec4(0.1f, 0.2f, 0.3f, 1));

  // Collecting again into the same list must replace its contents. Appending would give 2 items
  // here.
  list.collect(scene);
  EXPECT_EQ(list.items.size(), 1u);
}

// --- particles ---

ParticleEmitter::Settings sparks() {
  // `playOnAwake` is off so that a test decides when the clock starts, and the seed is fixed so
  // that every run scatters the sparks alike.
  return {.duration = 1.0f,
          .playOnAwake = false,
          .burstCount = 12,
          .lifetime = 0.5f,
          .speed = 4.0f,
          .spread = 30.0f,
          .seed = 7};
}

TEST(ParticleEmitter, BurstsFromItsObjectWithinItsSpreadAndDiesOut) {
  Object holder("emitter");
  holder.setPosition({1, 2, 3});
  // Particles leave along the object's local +z, which this yaw turns to world −x, the axis the
  // angles are measured from.
  holder.setEulerAngles({0, -90, 0});
  auto& emitter = holder.addComponent<ParticleEmitter>(sparks());
  EXPECT_FALSE(emitter.isPlaying());
  emitter.play();
  // The first step emits the burst but does not yet move it, so all 12 particles are still at the
  // emitter.
  emitter.simulate(0.1f);
  ASSERT_EQ(emitter.particles().size(), 12u);
  for (const Particle& p : emitter.particles()) {
    EXPECT_NEAR(glm::distance(p.position, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
    const float angle =
        glm::degrees(std::acos(glm::dot(glm::normalize(p.velocity), glm::vec3(-1, 0, 0))));
    EXPECT_LE(angle, 30.0f + 1e-3f);
  }
  // 0.25 s at speed 4 is 1 unit in whatever direction a particle flies.
  emitter.simulate(0.25f);
  for (const Particle& p : emitter.particles())
    EXPECT_NEAR(glm::distance(p.position, glm::vec3(1, 2, 3)), 1.0f, 1e-4f);
  // The particles are now 0.55 s old, past their lifetime of 0.5 s. The emitter's own clock stands
  // at 0.65 s of 1 s, so it goes on playing with nothing to show until the next step takes it past
  // the end.
  emitter.simulate(0.3f);
  EXPECT_TRUE(emitter.particles().empty());
  EXPECT_TRUE(emitter.isPlaying());
  emitter.simulate(0.5f);
  EXPECT_FALSE(emitter.isPlaying());
}

TEST(ParticleEmitter, GivesTheSameParticlesForTheSameSeedAndFrames) {
  auto run = [](std::uint32_t seed) {
    Object holder("emitter");
    ParticleEmitter::Settings s = sparks();
    s.seed = seed;
    auto& emitter = holder.addComponent<ParticleEmitter>(s);
    emitter.play();
    // More than one step is needed: after the first the whole burst is still at the emitter, and
    // different seeds would give equal positions.
    for (int i = 0; i < 3; ++i) emitter.simulate(0.05f);
    std::vector<glm::vec3> positions;
    for (const Particle& p : emitter.particles()) positions.push_back(p.position);
    return positions;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(ParticleEmitter, EmitsAtItsRateUpToItsLimitAndLoops) {
  Object holder("emitter");
  auto& emitter = holder.addComponent<ParticleEmitter>(ParticleEmitter::Settings{
      .duration = 0.5f, .loop = true, .burstCount = 2, .rate = 10.0f, .lifetime = 10.0f});
  emitter.play();
  // After 0.4 s there is the burst of 2 and 10 · 0.4 = 4 from the rate.
  for (int i = 0; i < 4; ++i) emitter.simulate(0.1f);
  EXPECT_EQ(emitter.particles().size(), 2u + 4u);
  // At 0.6 s one cycle of 0.5 s is complete with 2 + 5 particles, and the next has begun with a
  // new burst of 2 and 1 from the rate. With a lifetime of 10 s none has died.
  for (int i = 0; i < 2; ++i) emitter.simulate(0.1f);
  EXPECT_EQ(emitter.particles().size(), 2u + 5u + 2u + 1u);
  // The limit can be lowered while playing. The 10 living particles grow to 12 and stay there,
  // although two more seconds would bring many more.
  emitter.settings().maxParticles = 12;
  for (int i = 0; i < 20; ++i) emitter.simulate(0.1f);
  EXPECT_EQ(emitter.particles().size(), 12u);
  emitter.stop(true);
  EXPECT_FALSE(emitter.isPlaying());
}

TEST(ParticleEmitter, IsSimulatedByItsSceneWhileItsObjectIsActive) {
  Scene scene;
  Object& holder = scene.createObject("emitter");
  ParticleEmitter::Settings s = sparks();
  // Nobody calls `play` or `simulate` here; the scene's tick has to do both.
  s.playOnAwake = true;
  auto& emitter = holder.addComponent<ParticleEmitter>(s);
  scene.tick(0.1f);
  ASSERT_EQ(emitter.particles().size(), 12u);
  const float age = emitter.particles()[0].age;
  // An inactive object freezes its particles: they neither age nor disappear.
  holder.setActive(false);
  scene.tick(0.1f);
  EXPECT_EQ(emitter.particles()[0].age, age);
}

// --- animators ---

AnimationState recoil() {
  // `at` is a fraction of the duration, so the peak at 0.5 comes 0.2 s in. The first and last keys
  // name no offset, which makes the movement start and end at rest.
  return {.name = "Shoot",
          .duration = 0.4f,
          .keys = {{.at = 0.0f},
                   {.at = 0.5f, .position = {0, 0, -0.2f}, .rotation = quatFromEuler({-10, 0, 0})},
                   {.at = 1.0f}}};
}

class AnimatedGun : public testing::Test {
 protected:
  AnimatedGun() : gun(scene.createObject("gun")) {
    gun.setLocalPosition({5, 1, 0});
    gun.setLocalEulerAngles({0, -90, 0});
    animator = &gun.addComponent<Animator>(std::vector<AnimationState>{recoil()});
  }
  // Advances in frames of 0.1 s, so the recoil of 0.4 s takes 4 of them.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) scene.tick(0.1f);
  }
  Scene scene;
  Object& gun;
  Animator* animator = nullptr;
};

TEST_F(AnimatedGun, RecoilsAndComesBackToWhereItWas) {
  const glm::quat rest = gun.localRotation();
  ASSERT_TRUE(animator->play("Shoot"));
  run(2);
  // The position offset is added in the parent's space: the gun is turned by −90 degrees, yet −0.2
  // shows up on z and not on x. The rotation offset, in contrast, is applied after the rest
  // rotation, in the gun's own frame.
  EXPECT_NEAR(glm::distance(gun.localPosition(), glm::vec3(5, 1, -0.2f)), 0.0f, 1e-5f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(gun.localRotation(), rest * quatFromEuler({-10, 0, 0}))), 1.0f,
              1e-5f);
  EXPECT_TRUE(animator->isPlaying());
  run(2);
  EXPECT_FALSE(animator->isPlaying());
  EXPECT_NEAR(glm::distance(gun.localPosition(), glm::vec3(5, 1, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(gun.localRotation(), rest)), 1.0f, 1e-6f);
  // A finished state stays the current one, with its time held at exactly 1.
  EXPECT_EQ(animator->currentState(), "Shoot");
  EXPECT_EQ(animator->normalizedTime(), 1.0f);
}

TEST_F(AnimatedGun, KeepsMovesMadeWhileItPlays) {
  // Starts a quarter of the way in, so one frame brings the gun to the peak of its recoil before
  // it is moved.
  animator->play("Shoot", 0, 0.25f);
  run(1);
  gun.setLocalPosition(gun.localPosition() + glm::vec3(0, 3, 0));
  run(3);
  // The animator takes back its own offset and leaves the move of 3 alone. Restoring a remembered
  // pose would put the gun back at y = 1.
  EXPECT_NEAR(glm::distance(gun.localPosition(), glm::vec3(5, 4, 0)), 0.0f, 1e-5f);
}

TEST_F(AnimatedGun, CombinesLayersAndTakesAStoppedLayerAway) {
  // A single key holds its offset for the whole loop, so this layer lifts the gun by 1 throughout,
  // from y = 1 to y = 2.
  animator->addState({.name = "Lift",
                      .duration = 1.0f,
                      .loop = true,
                      .keys = {{.at = 0.0f, .position = {0, 1, 0}}}});
  animator->play("Lift", 1);
  animator->play("Shoot", 0, 0.5f);
  run(1);
  EXPECT_GT(gun.localPosition().y, 1.5f);
  // Stopping a layer takes its offset away, while layer 0 plays on to its end.
  animator->stop(1);
  run(5);
  EXPECT_NEAR(glm::distance(gun.localPosition(), glm::vec3(5, 1, 0)), 0.0f, 1e-5f);
  EXPECT_TRUE(animator->currentState(1).empty());
}

TEST_F(AnimatedGun, RefusesUnknownStatesAndLayersAndSaysSo) {
  LogCapture log;
  EXPECT_FALSE(animator->play("Reload"));
  // Layers count from 0, so `kLayers` is the first index out of range.
  EXPECT_FALSE(animator->play("Shoot", Animator::kLayers));
  EXPECT_FALSE(animator->addState({.name = "Empty"}));
  // This state has one key, unlike `Empty` above, but no duration. Each of the four refusals logs
  // one line.
  EXPECT_FALSE(animator->addState({.name = "Instant", .duration = 0, .keys = {{}}}));
  EXPECT_EQ(log.lines.size(), 4u);
  EXPECT_FALSE(animator->isPlaying());
}

TEST_F(AnimatedGun, PutsTheObjectBackWhenRemovedMidway) {
  animator->play("Shoot");
  run(2);
  // Removal comes at the peak, when the offset is largest. The frame after it carries out the
  // removal and must leave no recoil behind.
  scene.destroy(*animator);
  run(1);
  EXPECT_EQ(gun.getComponent<Animator>(), nullptr);
  EXPECT_NEAR(glm::distance(gun.localPosition(), glm::vec3(5, 1, 0)), 0.0f, 1e-5f);
}

// --- templates ---

class RenderTemplates : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, so that the component types named in the JSON
  // are known to the reader.
  static void SetUpTestSuite() { registerRenderComponents(); }
  // `file` serves as the name to report in errors; nothing is read from disk, since the JSON is
  // passed in.
  std::unique_ptr<Object> read(const char* json) {
    return readObject(nlohmann::json::parse(json), ReadContext{resources, file});
  }
  Resources resources{"/nonexistent"};
  const std::string file = "Prefabs/test.object.json";
};

TEST_F(RenderTemplates, BuildTheComponentsTheyDescribe) {
  const auto object = read(R"({ "name": "gun", "components": [
      { "type": "MeshFilter", "mesh": "box", "size": [2, 1, 0.5] },
      { "type": "MeshRenderer", "shader": "Unlit", "color": [1, 0, 0, 0.5], "castShadows": false,
        "texture": "Textures/metal", "floats": { "_Glossiness": 0.25 } },
      { "type": "Camera", "fov": 40, "near": 0.1, "far": 50, "main": false,
        "effects": [ { "shader": "Lumo/Camera_Filter", "color": "#ff000080" } ] },
      { "type": "Light", "color": [1, 1, 0.5], "intensity": 2, "ambient": [0.3, 0.3, 0.3] },
      { "type": "ParticleEmitter", "burst": 30, "lifetime": 0.3, "loop": true },
      { "type": "Animator", "play": "Shoot", "states": [ { "name": "Shoot", "duration": 0.2,
          "keys": [ { "at": 0 }, { "at": 0.5, "position": [0, 0, -0.1], "rotation": [-5, 0, 0] },
                    { "at": 1 } ] } ] } ] })");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->componentCount(), 6u);
  EXPECT_EQ(object->getComponent<MeshFilter>()->mesh(), primitives::box({2, 1, 0.5f}));
  const auto* renderer = object->getComponent<MeshRenderer>();
  EXPECT_EQ(renderer->sharedMaterial()->shader(), "Unlit");
  EXPECT_EQ(renderer->sharedMaterial()->color(), glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(renderer->sharedMaterial()->texture(), "Textures/metal");
  EXPECT_EQ(renderer->sharedMaterial()->getFloat("_Glossiness"), 0.25f);
  EXPECT_FALSE(renderer->castShadows());
  auto* camera = object->getComponent<Camera>();
  EXPECT_EQ(camera->settings().fieldOfView, 40.0f);
  EXPECT_FALSE(camera->settings().isMain);
  ASSERT_NE(camera->findImageEffect("Lumo/Camera_Filter"), nullptr);
  // The last two hex digits of the colour are its alpha: 0x80 is 128, or about 0.502 of 255.
  EXPECT_NEAR(camera->findImageEffect("Lumo/Camera_Filter")->material.color().a, 128 / 255.0f,
              1e-6f);
  const auto* light = object->getComponent<Light>();
  EXPECT_EQ(light->settings().intensity, 2.0f);
  // Three numbers are enough for a colour; alpha is filled in as 1.
  EXPECT_EQ(light->settings().sceneAmbient, glm::vec4(0.3f, 0.3f, 0.3f, 1));
  EXPECT_EQ(object->getComponent<ParticleEmitter>()->settings().burstCount, 30);
  const auto* animator = object->getComponent<Animator>();
  ASSERT_NE(animator->findState("Shoot"), nullptr);
  EXPECT_EQ(animator->findState("Shoot")->keys.size(), 3u);
  // `play` in the data starts the state while the object is being read, before any tick.
  EXPECT_EQ(animator->currentState(), "Shoot");

  // A light's ambient colour reaches the scene's settings once the object has been adopted.
  Scene scene;
  scene.adopt(read(R"({ "components": [ { "type": "Light", "ambient": [0.5, 0.4, 0.3] } ] })"));
  EXPECT_EQ(RenderSettings::of(scene).ambientColor, glm::vec4(0.5f, 0.4f, 0.3f, 1));
}

TEST_F(RenderTemplates, NameTheFileAndObjectOfBadDataAndKeepGoing) {
  struct Case {
    const char* component;
    std::size_t componentsLeft;
  };
  // 0 means that the component is dropped because it cannot be built, as with an unknown mesh or
  // states that are not a list. 1 means that it stays although some of its data is bad.
  const Case cases[] = {
      {R"({ "type": "MeshFilter", "mesh": "teapot" })", 0},
      {R"({ "type": "MeshFilter", "mesh": "sphere", "diameter": -1 })", 1},
      {R"({ "type": "MeshFilter", "mesh": "cylinder", "segments": 2 })", 1},
      {R"({ "type": "MeshRenderer", "color": "red" })", 1},
      {R"({ "type": "MeshRenderer", "floats": { "_Glossiness": "high" } })", 1},
      {R"({ "type": "Camera", "fov": 200 })", 1},
      {R"({ "type": "Camera", "near": 5, "far": 1 })", 1},
      {R"({ "type": "Camera", "effects": [ { "color": [1, 1, 1] } ] })", 1},
      {R"({ "type": "ParticleEmitter", "burst": -3 })", 1},
      {R"({ "type": "Animator", "states": { "Shoot": {} } })", 0},
      {R"({ "type": "Animator", "states": [ { "name": "Shoot", "keys": [ { "position": [1] } ] } ] })",
       1},
      {R"({ "type": "Animator", "play": "Reload" })", 1},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // The joined string is a temporary, which lives until the end of this statement; `read` has
    // finished parsing by then.
    const auto object = read(
        ("{ \"name\": \"thing\", \"components\": [" + std::string(c.component) + "] }").c_str());
    ASSERT_NE(object, nullptr) << c.component;
    EXPECT_EQ(object->componentCount(), c.componentsLeft) << c.component;
    ASSERT_FALSE(log.lines.empty()) << c.component;
    // The first line logged has to name both the file and the object, so that whoever edits the
    // data can find the place.
    EXPECT_NE(log.lines[0].find(file), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("'thing'"), std::string::npos) << log.lines[0];
  }
}

TEST(NullRenderer, DrawsNothingAndHasNoPixels) {
  Scene scene;
  NullRenderer renderer;
  Renderer& any = renderer;
  any.render(scene, 64, 64);
  // Starts with stale bytes, to show that a failed read empties the buffer and leaves nothing that
  // could pass for a picture.
  std::vector<std::uint8_t> pixels{1, 2, 3};
  EXPECT_FALSE(any.readPixels(0, 0, 64, 64, pixels));
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
}  // namespace engine
