/*
 * Scrolls by rewriting the content's anchored position, measuring in canvas reference pixels with
 * y up, so moving towards the lower end raises the content. While a drag lasts, `drag` places the
 * content and `onUpdate` merely estimates its speed from `_lastY`. After `endDrag`, `onUpdate`
 * moves the content by that speed and lets it decay. Both paths go through `clamp`, which relies
 * on `outOfBounds` for the correction.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
// Canvas reference pixels per second. Decay by a factor only approaches zero, so a coast is cut
// off below this.
constexpr float kStopSpeed = 1.0f;
// Keeps rounding left over from a previous correction from counting as out of bounds, which would
// stop a coast.
constexpr float kBoundsSlack = 1e-3f;
// How fast the drag speed estimate follows the finger, per second.
constexpr float kVelocityFollow = 10.0f;

// Goes through `layoutFrame` so a viewport without a RectTransform still gets the rect it lies in.
Rect canvasRectOf(const Object& object) {
  return detail::layoutFrame(object).canvasRect;
}
}  // namespace

ScrollRect::ScrollRect(const ScrollRectOptions& options)
    : _content(options.content), _viewport(options.viewport), _inertia(options.inertia) {
  setDecelerationRate(options.decelerationRate);
}

ScrollRect::ScrollRect(const ScrollRect& other)
    : Cloneable(other),
      _content(other._content),
      _viewport(other._viewport),
      _inertia(other._inertia),
      _deceleration(other._deceleration) {}

Object* ScrollRect::content() const {
  return hasObject() ? _content.resolve(object(), "ScrollRect") : nullptr;
}

void ScrollRect::setContent(Object* content) {
  // A null content clears the reference and is not logged, as `set` returns true for it.
  if (!hasObject() || !_content.set(object(), content))
    log::warn("a scroll rect's content must be in its own tree");
}

void ScrollRect::setContentPath(std::string path) {
  _content = ObjectPath(std::move(path));
}

Object* ScrollRect::viewport() const {
  if (!hasObject()) return nullptr;
  if (_viewport.empty()) return &object();
  return _viewport.resolve(object(), "ScrollRect");
}

void ScrollRect::setViewport(Object* viewport) {
  if (!hasObject() || !_viewport.set(object(), viewport))
    log::warn("a scroll rect's viewport must be in its own tree");
}

void ScrollRect::setViewportPath(std::string path) {
  _viewport = ObjectPath(std::move(path));
}

void ScrollRect::setInertia(bool on) {
  _inertia = on;
  // Ends a coast already under way. During a drag the speed is estimated again, and `endDrag`
  // discards it.
  if (!on) _velocity = 0.0f;
}

void ScrollRect::setDecelerationRate(float rate) {
  // `std::clamp` would let NaN through, and it would then spread into the velocity and the
  // content's position.
  _deceleration = std::isnan(rate) ? 0.0f : std::clamp(rate, 0.0f, 1.0f);
}

RectTransform* ScrollRect::contentRect() const {
  Object* c = content();
  if (!c) return nullptr;
  auto* rect = c->getComponent<RectTransform>();
  if (!rect && !_reportedNoRect) {
    _reportedNoRect = true;
    log::warn("the content '{}' of the scroll rect on '{}' has no RectTransform; it cannot move",
              c->name(), object().name());
  }
  return rect;
}

float ScrollRect::outOfBounds(const RectTransform& content) const {
  const Object* view = viewport();
  if (!view) return 0.0f;
  const Rect v = canvasRectOf(*view);
  const Rect c = content.canvasRect();
  float shift = 0.0f;
  // With a viewport from 0 to 100, content from -150 to 90 has its top 10 too low and gets +10,
  // while content from 20 to 260 has its bottom 20 too high and gets -20. Content that fits is
  // aligned to the top wherever it is.
  if (c.size().y <= v.size().y || c.max.y < v.max.y) {
    shift = v.max.y - c.max.y;
  } else if (c.min.y > v.min.y) {
    shift = v.min.y - c.min.y;
  }
  return std::abs(shift) < kBoundsSlack ? 0.0f : shift;
}

bool ScrollRect::clamp(RectTransform& content) {
  const float shift = outOfBounds(content);
  if (shift == 0.0f) return false;
  content.translateInCanvas({0.0f, shift});
  return true;
}

float ScrollRect::verticalNormalizedPosition() const {
  const RectTransform* rect = contentRect();
  const Object* view = viewport();
  if (!rect || !view) return 1.0f;
  const Rect v = canvasRectOf(*view);
  const Rect c = rect->canvasRect();
  const float range = c.size().y - v.size().y;
  if (range <= 0.0f) return 1.0f;
  // With a viewport from 0 to 100 and content from -150 to 150, the range is 200 and the result
  // 150 / 200 = 0.75.
  return (v.min.y - c.min.y) / range;
}

void ScrollRect::setVerticalNormalizedPosition(float position) {
  RectTransform* rect = contentRect();
  const Object* view = viewport();
  if (!rect || !view) return;
  const float at = std::isnan(position) ? 1.0f : std::clamp(position, 0.0f, 1.0f);
  const Rect v = canvasRectOf(*view);
  const Rect c = rect->canvasRect();
  const float range = c.size().y - v.size().y;
  if (range <= 0.0f) return;
  // Solves the getter's formula for the content's lower edge. In the same example, 0.25 wants that
  // edge at -50, so the content moves up by 100.
  rect->translateInCanvas({0.0f, v.min.y - at * range - c.min.y});
}

void ScrollRect::beginDrag(glm::vec2 screen) {
  RectTransform* rect = contentRect();
  if (!rect) return;
  _dragging = true;
  _dragStart = screen;
  _contentStart = rect->anchoredPosition();
  _velocity = 0.0f;
  // Makes the first speed estimate cover only movement since the drag began.
  _lastY = rect->canvasRect().min.y;
}

void ScrollRect::drag(glm::vec2 screen) {
  RectTransform* rect = contentRect();
  if (!_dragging || !rect) return;
  const Canvas* canvas = rect->canvas();
  const float pixels = canvas ? canvas->scaleFactor() : 1.0f;
  // From the start each time, so a finger pulled past an end and back finds the content where
  // it left it.
  rect->setAnchoredPosition(_contentStart);
  // Screen pixels become reference pixels: at a scale factor of 2, a finger 30 pixels up raises
  // the content by 15.
  rect->translateInCanvas({0.0f, (screen.y - _dragStart.y) / pixels});
  clamp(*rect);
}

void ScrollRect::endDrag() {
  _dragging = false;
  // With inertia the last estimate is kept and becomes the coasting speed.
  if (!_inertia) _velocity = 0.0f;
}

void ScrollRect::onUpdate(float delta) {
  RectTransform* rect = contentRect();
  if (!rect) return;
  const float y = rect->canvasRect().min.y;
  if (_dragging) {
    // A zero delta would divide by zero. The estimate moves part of the way to the measured speed:
    // at 0.02 s the weight is 0.2, so 0 moves to 100 when 500 is measured. The cap of 1 prevents
    // overshoot on long frames, and a finger held still lets the estimate fade before release.
    if (delta > 0.0f)
      _velocity =
          std::lerp(_velocity, (y - _lastY) / delta, std::min(1.0f, delta * kVelocityFollow));
  } else if (_velocity != 0.0f) {
    rect->translateInCanvas({0.0f, _velocity * delta});
    // Raising the rate to the elapsed time makes the decay independent of frame length: a rate of
    // 0.25 halves the speed in half a second, however many frames that takes.
    _velocity *= std::pow(_deceleration, delta);
    if (std::abs(_velocity) < kStopSpeed) _velocity = 0.0f;
  }
  // Runs at rest too, so content or a viewport that changed size is brought back within bounds.
  // Reaching an end stops the coast.
  if (!_dragging && clamp(*rect)) _velocity = 0.0f;
  // Read after every move of this update, so the next estimate does not count them again.
  _lastY = rect->canvasRect().min.y;
}

}  // namespace engine::ui
