#pragma once
/// Where a UI object sits: a rectangle placed relative to its parent's rectangle by anchors, a
/// pivot and offsets, the way the usual engines lay out screens.
///
/// Units and axes: "reference pixels" are pixels of the canvas's reference resolution; screen
/// pixels are the window's. Both have their origin at the lower left corner, x right, y up.
///
/// The parent rect is the nearest ancestor's RectTransform, or the canvas (a RectTransform on the
/// canvas's own object always covers the whole canvas). anchorMin and anchorMax pick two points
/// of it (0..1 of its size); the rect's corners are those points plus offsetMin (lower left) and
/// offsetMax (upper right). The same placement reads as anchoredPosition (from the point between
/// the anchors that the pivot picks, to the pivot) and sizeDelta (how much larger the rect is
/// than the span between the anchors).
///
/// The object's local scale scales the rect, and everything below it, about the pivot. Its
/// position and rotation are not used: a UI object is placed by its RectTransform alone. An
/// object under a canvas that has no RectTransform takes its parent's rect.
///
/// Computed rects are cached and recomputed only when this rect's values, its scale or anything
/// above it changed.

#include <glm/glm.hpp>

#include <cstdint>

#include "engine/scene/component.h"

namespace engine::ui {

class Canvas;

/// An axis-aligned rectangle; min is the lower left corner, max the upper right.
struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  /// Width and height.
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  /// No area (a side of zero or less length).
  bool empty() const { return !(max.x > min.x && max.y > min.y); }
  /// Whether `point` is inside: the lower and left edges count, the upper and right do not, so
  /// two rects sharing an edge never both contain a point.
  bool contains(glm::vec2 point) const {
    return point.x >= min.x && point.x < max.x && point.y >= min.y && point.y < max.y;
  }
  /// The overlap of the two; empty when they do not overlap.
  Rect intersect(const Rect& other) const {
    return Rect{glm::max(min, other.min), glm::min(max, other.max)};
  }
  bool operator==(const Rect&) const = default;
};

namespace detail {
/// How a rect's own space maps onto the canvas: canvas = origin + scale × local.
struct Frame {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  /// The rect in its own space (reference pixels; the origin is the pivot).
  Rect local;
  Rect canvasRect;
  Rect screenRect;
  /// Screen pixels per canvas reference pixel.
  float pixelsPerUnit = 1.0f;
  const Canvas* canvas = nullptr;
  /// Changes whenever any of the above does; unique across all frames of the run.
  std::uint64_t stamp = 0;
};
/// A stamp no frame has had before.
std::uint64_t nextStamp();
/// The frame an object's rect lives in: its canvas's or RectTransform's, else its nearest
/// ancestor's; a fixed frame of no size when there is no canvas above.
const Frame& layoutFrame(const Object& object);
}  // namespace detail

/// Initial values of a RectTransform; the defaults are a 100 × 100 rect centred in its parent.
struct RectTransformOptions {
  /// 0..1 of the parent rect.
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  /// 0..1 of this rect.
  glm::vec2 pivot{0.5f};
  /// Reference pixels.
  glm::vec2 anchoredPosition{0.0f};
  /// Reference pixels.
  glm::vec2 sizeDelta{100.0f};
  /// The anchored position's z, in reference pixels; carried along, not used by the layout.
  float anchoredZ = 0.0f;
};

class RectTransform : public Cloneable<RectTransform> {
 public:
  /// A rect placed as `options` say.
  explicit RectTransform(const RectTransformOptions& options = {});
  /// The same placement; the copy lays itself out where it is.
  RectTransform(const RectTransform& other);
  /// "RectTransform", for log lines.
  std::string_view kindName() const override { return "RectTransform"; }

  // --- placement ---
  glm::vec2 anchorMin() const { return _anchorMin; }
  void setAnchorMin(glm::vec2 anchor);
  glm::vec2 anchorMax() const { return _anchorMax; }
  void setAnchorMax(glm::vec2 anchor);
  glm::vec2 pivot() const { return _pivot; }
  /// Moves the pivot within the rect; the anchored position stays, so the rect moves.
  void setPivot(glm::vec2 pivot);
  /// Reference pixels from the anchor reference point to the pivot.
  glm::vec2 anchoredPosition() const { return _anchoredPosition; }
  void setAnchoredPosition(glm::vec2 position);
  /// The anchored position with its z (reference pixels).
  glm::vec3 anchoredPosition3D() const { return {_anchoredPosition, _anchoredZ}; }
  void setAnchoredPosition3D(glm::vec3 position);
  /// Reference pixels the rect is larger than the span between its anchors.
  glm::vec2 sizeDelta() const { return _sizeDelta; }
  void setSizeDelta(glm::vec2 size);
  /// The lower left corner relative to the lower left anchor (reference pixels).
  glm::vec2 offsetMin() const;
  /// Moves the lower left corner, keeping the upper right one.
  void setOffsetMin(glm::vec2 offset);
  /// The upper right corner relative to the upper right anchor (reference pixels).
  glm::vec2 offsetMax() const;
  /// Moves the upper right corner, keeping the lower left one.
  void setOffsetMax(glm::vec2 offset);

  /// Puts the pivot on the anchor reference point: anchored position (z too) zero.
  void placeAtAnchors();
  /// Fills the parent rect: anchors at its corners, offsets zero, the object's scale one.
  void stretchToParent();
  /// Moves the rect by `delta` reference pixels of the canvas, whatever the scales above it.
  void translateInCanvas(glm::vec2 delta);

  // --- computed ---
  /// The rect in its own space: reference pixels with the origin at the pivot, unscaled.
  Rect rect() const { return frame().local; }
  /// The rect on the canvas (reference pixels from its lower left corner), scales applied.
  Rect canvasRect() const { return frame().canvasRect; }
  /// The rect in screen pixels (from the lower left corner of the window).
  Rect screenRect() const { return frame().screenRect; }
  /// Screen pixels per reference pixel of this rect's own space (the canvas scale factor times
  /// the scales of the objects down to and including this one).
  glm::vec2 pixelScale() const { return frame().scale * frame().pixelsPerUnit; }
  /// The canvas this rect is laid out on, or null when there is none above it.
  const Canvas* canvas() const { return frame().canvas; }

 private:
  friend const detail::Frame& detail::layoutFrame(const Object& object);
  const detail::Frame& frame() const;
  void changed() { _dirty = true; }

  glm::vec2 _anchorMin;
  glm::vec2 _anchorMax;
  glm::vec2 _pivot;
  glm::vec2 _anchoredPosition;
  glm::vec2 _sizeDelta;
  float _anchoredZ;

  mutable detail::Frame _frame;
  mutable bool _dirty = true;
  mutable std::uint64_t _parentStamp = 0;
  mutable glm::vec2 _scaleSeen{1.0f};
};

}  // namespace engine::ui
