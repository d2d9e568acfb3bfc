/*
 * Turns the window size and a reference resolution into one scale factor and the layout frame
 * built on it. Setters store a value and mark the frame dirty; the next read through frame()
 * rebuilds it, so several changes cost one rebuild. Canvases list themselves on entering a scene,
 * and the free setScreenSize picks those of one scene from that list.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace engine::ui {

namespace {
// Every canvas that has entered a scene and still stands, so that handing the window's size to a
// scene's canvases does not walk the whole tree (the app does it after every change to the tree).
std::vector<Handle<Canvas>>& canvasesInScenes() {
  static std::vector<Handle<Canvas>> all;
  return all;
}
}  // namespace

Canvas::Canvas(const CanvasOptions& options)
    : _reference(options.referenceResolution),
      _mode(options.scaleMode),
      _match(std::clamp(options.match, 0.0f, 1.0f)),
      _screenSize(glm::max(options.screenSize, glm::vec2(0.0f))) {
  // Written as a negated test so that NaN is refused too. One bad side replaces both, which keeps
  // the default proportions.
  if (!(_reference.x > 0.0f && _reference.y > 0.0f)) {
    log::warn("a canvas was made with the reference resolution {} × {}; using 1080 × 1920",
              _reference.x, _reference.y);
    _reference = CanvasOptions{}.referenceResolution;
  }
}

// The cached frame is left out on purpose: it points to the canvas it was built for, so the copy
// starts dirty and builds its own.
Canvas::Canvas(const Canvas& other)
    : Cloneable(other),
      _reference(other._reference),
      _mode(other._mode),
      _match(other._match),
      _screenSize(other._screenSize) {}

void Canvas::onEnterScene() {
  canvasesInScenes().emplace_back(this);
}

void Canvas::setScreenSize(float width, float height) {
  const glm::vec2 size = glm::max(glm::vec2(width, height), glm::vec2(0.0f));
  if (size == _screenSize) return;
  _screenSize = size;
  _dirty = true;
}

void Canvas::setReferenceResolution(glm::vec2 resolution) {
  if (!(resolution.x > 0.0f && resolution.y > 0.0f)) {
    log::warn("a canvas cannot have the reference resolution {} × {}; it stays {} × {}",
              resolution.x, resolution.y, _reference.x, _reference.y);
    return;
  }
  _reference = resolution;
  _dirty = true;
}

void Canvas::setScaleMode(ScaleMode mode) {
  _mode = mode;
  _dirty = true;
}

void Canvas::setMatch(float match) {
  _match = std::isnan(match) ? 0.0f : std::clamp(match, 0.0f, 1.0f);
  _dirty = true;
}

const detail::Frame& Canvas::frame() const {
  if (!_dirty) return _frame;
  const glm::vec2 ratio = _screenSize / _reference;
  float factor = 1.0f;
  // With an empty window the factor stays 1, since a zero ratio would make the division below fail
  // and has no finite logarithm.
  if (ratio.x > 0.0f && ratio.y > 0.0f) {
    // For a 1920 × 1080 window and a 1080 × 1920 reference the ratios are 1.78 and 0.5625. Fit
    // takes 0.5625, giving a canvas about 3413 × 1920; a match of 0.5 gives 1 and 1920 × 1080.
    if (_mode == ScaleMode::Fit) {
      factor = std::min(ratio.x, ratio.y);
    } else {
      factor = std::exp2(std::lerp(std::log2(ratio.x), std::log2(ratio.y), _match));
    }
  }
  _frame.origin = glm::vec2(0.0f);
  _frame.scale = glm::vec2(1.0f);
  _frame.local = Rect{glm::vec2(0.0f), _screenSize / factor};
  _frame.canvasRect = _frame.local;
  _frame.screenRect = Rect{glm::vec2(0.0f), _screenSize};
  _frame.pixelsPerUnit = factor;
  _frame.canvas = this;
  _frame.stamp = detail::nextStamp();
  _dirty = false;
  return _frame;
}

void setScreenSize(Scene& scene, float width, float height) {
  auto& all = canvasesInScenes();
  // Drops handles of destroyed canvases first, as the loop dereferences every handle left.
  std::erase_if(all, [](const Handle<Canvas>& canvas) { return !canvas; });
  for (const Handle<Canvas>& canvas : all)
    if (canvas->object().scene() == &scene) canvas->setScreenSize(width, height);
}

}  // namespace engine::ui
