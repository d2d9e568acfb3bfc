// render_demo: opens a window on the demo stage.
//   render_demo                       until the window is closed
//   render_demo --screenshot FILE     saves one frame as a PNG and exits (77: no display to draw
//   on) render_demo --first-frame         exits once the first frame is shown (for timing)

#include <SDL.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/log/log.h"
#include "engine/platform/app.h"
#include "engine/render_gl/demo/demo_scene.h"
#include "engine/scene/scene.h"

int main(int argc, char** argv) {
  std::string screenshot;
  bool firstFrame = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (arg == "--first-frame") {
      firstFrame = true;
    } else {
      std::fprintf(stderr, "usage: render_demo [--screenshot FILE | --first-frame]\n");
      return 2;
    }
  }

  // A screenshot is checked against the full picture, whatever the driver.
  engine::AppDesc desc;
  if (!screenshot.empty()) desc.renderer.quality = engine::RenderQuality::High;
  engine::App app(desc);
  engine::Scene scene;
  demo::buildStage(scene);
  app.attach(scene);

  if (firstFrame) {
    app.frame(1.0f / 60.0f);
    std::puts("shown");
    std::fflush(stdout);
    return 0;
  }
  if (!screenshot.empty()) {
    if (app.window().api() == engine::GraphicsApi::None) {
      engine::log::error("render_demo: no window with OpenGL; no screenshot");
      return 77;
    }
    // A few frames first, so the sparks are in the air.
    for (int i = 0; i < 20; ++i) app.frame(1.0f / 60.0f);
    app.requestScreenshot(screenshot);
    app.frame(1.0f / 60.0f);
    return app.screenshotSaved() ? 0 : 1;
  }
  return app.run();
}
