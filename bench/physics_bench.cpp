/*
 * Times two physics loads, each in a scene built before the timed loop so that setup is not
 * measured. The first moves colliders by setting their positions and then casts a ray through
 * them; the second lets rigid bodies fall and collide. Both attach the PhysicsWorld before
 * creating a collider and advance it through Scene::tick.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using engine::BoxCollider;
using engine::BoxColliderDesc;
using engine::Object;
using engine::PhysicsWorld;
using engine::RigidBody;
using engine::Scene;

// One frame of the track: five obstacles move, the scene ticks, and a shot is cast toward the
// target through all of them.
void BM_FrameWithMovingObstaclesAndAShot(benchmark::State& state) {
  Scene scene;
  PhysicsWorld& world = PhysicsWorld::attach(scene);
  std::vector<Object*> obstacles;
  for (int i = 0; i < 5; ++i) {
    Object& obstacle = scene.createObject("obstacle");
    // Centres run from x = -4 to -22 in steps of 4.5; the target at -26.5 continues the row, and
    // the 27-unit ray reaches past its centre.
    obstacle.setPosition({-4.0f - 4.5f * static_cast<float>(i), 0.0f, 0.0f});
    obstacle.addComponent<BoxCollider>(BoxColliderDesc{.size = {0.5f, 1.0f, 1.0f}});
    obstacles.push_back(&obstacle);
  }
  Object& target = scene.createObject("target");
  target.setPosition({-26.5f, 0.0f, 0.0f});
  target.addComponent<BoxCollider>();

  std::vector<engine::RayHit> hits;
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f / 60.0f;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
      const glm::vec3 at = obstacles[i]->position();
      // The height swings by at most 0.2 on a box 1 tall, so the ray along y = 0 keeps crossing
      // each obstacle; adding i shifts their phases apart.
      obstacles[i]->setPosition({at.x, 0.2f * std::sin(time + static_cast<float>(i)), at.z});
    }
    scene.tick(1.0f / 60.0f);
    benchmark::DoNotOptimize(world.raycastAll(glm::vec3(0.0f), {-1.0f, 0.0f, 0.0f}, 27.0f, hits));
  }
}
BENCHMARK(BM_FrameWithMovingObstaclesAndAShot);

// One physics step while 40 small boxes fall onto a floor; they are put back up before they can
// settle, so every measured step has them in flight or landing.
void BM_StepWithFortyFallingBoxes(benchmark::State& state) {
  Scene scene;
  PhysicsWorld::attach(scene);
  Object& floor = scene.createObject("floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<BoxCollider>(BoxColliderDesc{.size = {20.0f, 1.0f, 20.0f}});
  std::vector<Object*> boxes;
  std::vector<glm::vec3> starts;
  for (int i = 0; i < 40; ++i) {
    Object& box = scene.createObject("chunk");
    // Eight columns by five rows: box 39 starts at x = 0.4 * 7 - 1.4 = 1.4, y = 1 + 0.3 * 4 = 2.2,
    // z = 0. Spacings of 0.4 and 0.3 exceed the 0.2 box, so none overlap at the start.
    const glm::vec3 start(0.4f * static_cast<float>(i % 8) - 1.4f,
                          1.0f + 0.3f * static_cast<float>(i / 8),
                          0.1f * static_cast<float>(i % 3));
    box.setPosition(start);
    box.addComponent<BoxCollider>(BoxColliderDesc{.size = glm::vec3(0.2f)});
    box.addComponent<RigidBody>(engine::RigidBodyDesc{.mass = 0.2f});
    boxes.push_back(&box);
    starts.push_back(start);
  }

  constexpr int kStepsPerDrop = 60;
  int steps = 0;
  for (auto _ : state) {
    if (++steps % kStepsPerDrop == 0) {
      state.PauseTiming();
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->setPosition(starts[i]);
        boxes[i]->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        auto* body = boxes[i]->getComponent<RigidBody>();
        // Cleared along with the pose so that a repeated drop starts at rest, like the first.
        body->setVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
      }
      state.ResumeTiming();
    }
    scene.tick(scene.clock().fixedDeltaTime);
  }
}
BENCHMARK(BM_StepWithFortyFallingBoxes);

}  // namespace
