#pragma once
/// The root of a UI tree. A canvas is laid out in reference pixels (1080 × 1920 by default, a
/// portrait phone) and scaled to the window by one factor for both axes, so the canvas covers
/// the whole window and its size in reference pixels is the window's size over that factor.
///
/// How the factor is chosen:
///   Fit                 the smaller of width / reference width and height / reference height:
///                       the whole reference rectangle is always visible, and the canvas grows
///                       past it along the other axis (a wide window gets a wider canvas).
///   MatchWidthOrHeight  between the two ratios by `match` (0 width, 1 height, 0.5 halfway),
///                       averaged in log space, so the result is the same for a window and its
///                       mirror image: 2^lerp(log2 wr, log2 hr, match).

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Scene;
}

namespace engine::ui {

/// How a canvas scales its reference resolution to the window (see above).
enum class ScaleMode { Fit, MatchWidthOrHeight };

/// Initial values of a Canvas.
struct CanvasOptions {
  /// Reference pixels.
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  ScaleMode scaleMode = ScaleMode::Fit;
  /// 0..1; only for MatchWidthOrHeight.
  float match = 0.5f;
  /// The window's drawable size in pixels, until setScreenSize says otherwise.
  glm::vec2 screenSize{1080.0f, 1920.0f};
};

class Canvas : public Cloneable<Canvas> {
 public:
  /// A canvas as `options` say.
  explicit Canvas(const CanvasOptions& options = {});
  /// A copy with the same settings, laid out afresh.
  Canvas(const Canvas& other);
  /// "Canvas", for log lines.
  std::string_view kindName() const override { return "Canvas"; }

  /// The window's drawable size in pixels; a side below zero is taken as zero.
  void setScreenSize(float width, float height);
  /// Pixels.
  glm::vec2 screenSize() const { return _screenSize; }

  /// Reference pixels.
  glm::vec2 referenceResolution() const { return _reference; }
  /// Reference pixels; a side of zero or less is refused (and logged).
  void setReferenceResolution(glm::vec2 resolution);
  ScaleMode scaleMode() const { return _mode; }
  void setScaleMode(ScaleMode mode);
  /// 0 matches the width, 1 the height (MatchWidthOrHeight only).
  float match() const { return _match; }
  /// Clamped to 0..1.
  void setMatch(float match);

  /// Screen pixels per reference pixel (1 while the window has no area).
  float scaleFactor() const { return frame().pixelsPerUnit; }
  /// The canvas size in reference pixels.
  glm::vec2 size() const { return frame().local.size(); }
  /// The whole window, in screen pixels.
  Rect screenRect() const { return frame().screenRect; }

 protected:
  void onEnterScene() override;

 private:
  friend const detail::Frame& detail::layoutFrame(const Object& object);
  const detail::Frame& frame() const;

  glm::vec2 _reference;
  ScaleMode _mode;
  float _match;
  glm::vec2 _screenSize;
  mutable detail::Frame _frame;
  mutable bool _dirty = true;
};

/// Sets the screen size of every canvas in `scene`, active or not. It allocates nothing and
/// changes nothing when the size is the same, so a render system may call it every frame, which
/// also covers canvases that came with a scene load or a new screen.
void setScreenSize(Scene& scene, float width, float height);

}  // namespace engine::ui
