#pragma once
/// The drawing back end behind one interface: the GL renderer on screens, NullRenderer headless.
/// A renderer reads the render components (RenderList gathers them) and never changes them.

#include <cstdint>
#include <vector>

namespace engine {

class Scene;

class Renderer {
 public:
  virtual ~Renderer() = default;

  /// Draws `scene` as its main camera sees it onto a target `width` × `height` pixels.
  virtual void render(Scene& scene, int width, int height) = 0;

  /// Copies the pixels of the rectangle at (x, y) (from the bottom left), `width` × `height`
  /// pixels, of the last frame drawn into `rgba`: 4 bytes per pixel, rows bottom to top. Returns
  /// false, leaving `rgba` empty, when there are no pixels to read.
  virtual bool readPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) = 0;
};

/// Draws nothing: for headless runs and tests.
class NullRenderer final : public Renderer {
 public:
  void render(Scene&, int, int) override {}
  bool readPixels(int, int, int, int, std::vector<std::uint8_t>& rgba) override {
    rgba.clear();
    return false;
  }
};

}  // namespace engine
