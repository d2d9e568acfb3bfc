// One frame of the GL renderer: the demo stage with 20 meshes, particles and its UI. Needs a
// display (xvfb-run -a -s "-screen 0 540x960x24" ./gl_frame_bench).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/platform/window.h"
#include "engine/render/render_list.h"
#include "engine/render_gl/demo/demo_scene.h"
#include "engine/render_gl/gl_renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"

namespace {

void BM_GlFrameOfTwentyMeshesAndUi(benchmark::State& state) {
  auto window = engine::createWindow();
  if (window->api() == engine::GraphicsApi::None) {
    state.SkipWithError("no display with OpenGL");
    return;
  }
  auto renderer = engine::createGlRenderer();
  engine::Scene scene;
  demo::buildStage(scene, 7);
  const glm::ivec2 size = window->drawableSize();
  engine::ui::setScreenSize(scene, static_cast<float>(size.x), static_cast<float>(size.y));
  engine::RenderList counted;
  counted.collect(scene);
  scene.tick(0.3f);  // sparks in the air
  renderer->render(scene, size.x, size.y);
  glFinish();
  for (auto _ : state) {
    renderer->render(scene, size.x, size.y);
    // Waits for the drawing itself, not just for the commands to be queued.
    glFinish();
  }
  state.counters["meshes"] = static_cast<double>(counted.items.size());
}
BENCHMARK(BM_GlFrameOfTwentyMeshesAndUi)->Unit(benchmark::kMillisecond);

}  // namespace
