/*
 * Computes where a rect lands on its canvas, on demand and from the top down. Setters store a
 * value and mark the cache dirty; nothing is laid out until a getter calls `frame()`. That asks
 * for the parent's frame first, which may recompute itself, and then compares the parent's stamp
 * with the one last seen. A recomputed frame takes a new stamp, so descendants notice on their
 * next read without being notified.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {
// Stands in as the parent when there is none. `nextStamp` starts at 1, so stamp 0 stays distinct
// from that of a computed rect.
const detail::Frame kNoCanvas{};
}  // namespace

namespace detail {

std::uint64_t nextStamp() {
  static std::uint64_t last = 0;
  return ++last;
}

// The canvas is tested before the rect on each object, so a RectTransform beside a Canvas yields
// the canvas's frame. The reference points into a component's cache and shows new values after a
// recompute.
const Frame& layoutFrame(const Object& object) {
  for (const Object* o = &object; o; o = o->parent()) {
    if (const auto* canvas = o->getComponent<Canvas>()) return canvas->frame();
    if (const auto* rect = o->getComponent<RectTransform>()) return rect->frame();
  }
  return kNoCanvas;
}

}  // namespace detail

RectTransform::RectTransform(const RectTransformOptions& options)
    : _anchorMin(options.anchorMin),
      _anchorMax(options.anchorMax),
      _pivot(options.pivot),
      _anchoredPosition(options.anchoredPosition),
      _sizeDelta(options.sizeDelta),
      _anchoredZ(options.anchoredZ) {}

// The cache is left behind: the copy sits elsewhere in a tree and lays itself out there.
RectTransform::RectTransform(const RectTransform& other)
    : Cloneable(other),
      _anchorMin(other._anchorMin),
      _anchorMax(other._anchorMax),
      _pivot(other._pivot),
      _anchoredPosition(other._anchoredPosition),
      _sizeDelta(other._sizeDelta),
      _anchoredZ(other._anchoredZ) {}

void RectTransform::setAnchorMin(glm::vec2 anchor) {
  _anchorMin = anchor;
  changed();
}

void RectTransform::setAnchorMax(glm::vec2 anchor) {
  _anchorMax = anchor;
  changed();
}

void RectTransform::setPivot(glm::vec2 pivot) {
  _pivot = pivot;
  changed();
}

void RectTransform::setAnchoredPosition(glm::vec2 position) {
  _anchoredPosition = position;
  changed();
}

void RectTransform::setAnchoredPosition3D(glm::vec3 position) {
  _anchoredPosition = glm::vec2(position);
  _anchoredZ = position.z;
  changed();
}

void RectTransform::setSizeDelta(glm::vec2 size) {
  _sizeDelta = size;
  changed();
}

// The parent's size is not needed: the anchor span shifts the pivot and widens the rect by amounts
// that cancel at the corners.
glm::vec2 RectTransform::offsetMin() const {
  return _anchoredPosition - _sizeDelta * _pivot;
}

glm::vec2 RectTransform::offsetMax() const {
  return _anchoredPosition + _sizeDelta * (glm::vec2(1.0f) - _pivot);
}

// Size and position change together so the opposite corner holds. On one axis with size 100, pivot
// 0.5 and position 0, the offsets are -50 and 50; setting -70 gives shift -20, size 120 and
// position -10, so the upper offset is still 50.
void RectTransform::setOffsetMin(glm::vec2 offset) {
  const glm::vec2 shift = offset - offsetMin();
  _sizeDelta -= shift;
  _anchoredPosition += shift * (glm::vec2(1.0f) - _pivot);
  changed();
}

// Mirrors `setOffsetMin`: growing by `shift` moves the pivot by its own share of that growth,
// which leaves the lower left corner in place.
void RectTransform::setOffsetMax(glm::vec2 offset) {
  const glm::vec2 shift = offset - offsetMax();
  _sizeDelta += shift;
  _anchoredPosition += shift * _pivot;
  changed();
}

void RectTransform::placeAtAnchors() {
  setAnchoredPosition3D(glm::vec3(0.0f));
}

void RectTransform::stretchToParent() {
  _anchorMin = glm::vec2(0.0f);
  _anchorMax = glm::vec2(1.0f);
  _anchoredPosition = glm::vec2(0.0f);
  _sizeDelta = glm::vec2(0.0f);
  _anchoredZ = 0.0f;
  if (hasObject()) object().setLocalScale(glm::vec3(1.0f));
  changed();
}

void RectTransform::translateInCanvas(glm::vec2 delta) {
  // Canvas units per unit of the parent's space: this rect's scale without its own.
  const glm::vec2 own = hasObject() ? glm::vec2(object().localScale()) : glm::vec2(1.0f);
  // This includes the rect's own scale, so own / total is one over the parent's scale. With own 2
  // and parent 0.5 the total is 1, and a delta of 10 adds 20 parent units, which is 10 on the
  // canvas.
  const glm::vec2 total = frame().scale;
  for (int axis = 0; axis < 2; ++axis) {
    // With a zero scale the division has no usable result, so that axis stays where it is.
    if (own[axis] == 0.0f || total[axis] == 0.0f) continue;
    _anchoredPosition[axis] += delta[axis] * own[axis] / total[axis];
  }
  changed();
}

const detail::Frame& RectTransform::frame() const {
  const Object* owner = hasObject() ? &object() : nullptr;
  if (owner && owner->getComponent<Canvas>()) return detail::layoutFrame(*owner);
  const detail::Frame& parent =
      owner && owner->parent() ? detail::layoutFrame(*owner->parent()) : kNoCanvas;
  const glm::vec2 scale = owner ? glm::vec2(owner->localScale()) : glm::vec2(1.0f);
  // The local scale belongs to the object and changing it does not set `_dirty`, so it is compared
  // by value.
  if (!_dirty && parent.stamp == _parentStamp && scale == _scaleSeen) return _frame;

  const Rect& p = parent.local;
  // Example on one axis: a parent from -200 to 200 with anchors 0.25 and 0.75 gives -100 and 100.
  // A size delta of -20 makes the size 180, and with pivot 0.5 and position 5 the pivot sits at 5.
  const glm::vec2 lowAnchor = p.min + _anchorMin * p.size();
  const glm::vec2 highAnchor = p.min + _anchorMax * p.size();
  const glm::vec2 size = highAnchor - lowAnchor + _sizeDelta;
  const glm::vec2 pivotAt = lowAnchor + (highAnchor - lowAnchor) * _pivot + _anchoredPosition;

  detail::Frame& f = _frame;
  f.local = Rect{-_pivot * size, (glm::vec2(1.0f) - _pivot) * size};
  // Only the parent's scale applies to the pivot's place; the rect's own scale works about the
  // pivot and so enters through `f.scale`.
  f.origin = parent.origin + parent.scale * pivotAt;
  f.scale = parent.scale * scale;
  const glm::vec2 a = f.origin + f.scale * f.local.min;
  const glm::vec2 b = f.origin + f.scale * f.local.max;
  // A negative scale swaps the corners, so they are sorted to keep min below max.
  f.canvasRect = Rect{glm::min(a, b), glm::max(a, b)};
  f.pixelsPerUnit = parent.pixelsPerUnit;
  f.screenRect = Rect{f.canvasRect.min * f.pixelsPerUnit, f.canvasRect.max * f.pixelsPerUnit};
  f.canvas = parent.canvas;
  f.stamp = detail::nextStamp();
  _dirty = false;
  _parentStamp = parent.stamp;
  _scaleSeen = scale;
  return _frame;
}

}  // namespace engine::ui
