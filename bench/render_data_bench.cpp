#include <benchmark/benchmark.h>

#include "engine/geometry/primitives.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace {

// A frame of a scene whose only work is 100 running tweens (moves, turns and scales).
void HundredTweensAdvanceOneFrame(benchmark::State& state) {
  engine::Scene scene;
  auto& tweens = engine::Tweens::of(scene);
  for (int i = 0; i < 100; ++i) {
    engine::Object& o = scene.createObject("tweened");
    // Long enough that none ends while the benchmark runs.
    constexpr float kSeconds = 1e9f;
    switch (i % 3) {
      case 0:
        tweens.moveTo(o, {1, 2, 3}, kSeconds);
        break;
      case 1:
        tweens.rotateLocalTo(o, engine::quatFromEuler({0, 90, 0}), kSeconds);
        break;
      default:
        tweens.scaleTo(o, glm::vec3(2.0f), kSeconds);
        break;
    }
  }
  for (auto _ : state) scene.tick(1.0f / 60.0f);
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(HundredTweensAdvanceOneFrame);

void GenerateSphereMesh(benchmark::State& state) {
  const engine::SphereShape shape{};
  for (auto _ : state) benchmark::DoNotOptimize(engine::primitives::generate(shape));
}
BENCHMARK(GenerateSphereMesh);

}  // namespace
