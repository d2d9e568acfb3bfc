#pragma once
/// A vertically scrolling list: a content object moved up and down behind a viewport that clips
/// it. A drag (from the event system) moves the content with the finger; it cannot be pulled
/// past its ends, and with inertia it coasts on after the finger lifts, slowing down.
///
/// The content's top meets the viewport's top at the upper end and its bottom the viewport's
/// bottom at the lower end. Content no taller than the viewport stays with its top at the top.

#include <glm/glm.hpp>

#include <string>

#include "engine/scene/component.h"
#include "engine/ui/object_path.h"

namespace engine::ui {

class RectTransform;

/// Initial values of a ScrollRect.
struct ScrollRectOptions {
  /// Paths from the scroll rect's object (see ObjectPath); an empty viewport is that object.
  std::string content;
  std::string viewport;
  bool inertia = true;
  /// 0..1.
  float decelerationRate = 0.135f;
};

class ScrollRect : public Cloneable<ScrollRect, Behaviour> {
 public:
  /// A scroll rect as `options` say.
  explicit ScrollRect(const ScrollRectOptions& options = {});
  /// A copy refers to its content and viewport by the same paths, from where it is, and is at
  /// rest.
  ScrollRect(const ScrollRect& other);
  /// "ScrollRect", for log lines.
  std::string_view kindName() const override { return "ScrollRect"; }

  /// The object that moves; it needs a RectTransform. Usually a child of the viewport.
  Object* content() const;
  /// Refused, and logged, when `content` is not in this object's tree.
  void setContent(Object* content);
  /// The content as a path from this object ("Viewport/Content"), as templates give it.
  void setContentPath(std::string path);
  /// What the content is seen through and clipped to (for drawing and taps); this object unless
  /// set.
  Object* viewport() const;
  void setViewport(Object* viewport);
  void setViewportPath(std::string path);

  /// Whether the content coasts after a drag.
  bool inertia() const { return _inertia; }
  void setInertia(bool on);
  /// The share of its speed coasting content keeps after one second (0..1).
  float decelerationRate() const { return _deceleration; }
  void setDecelerationRate(float rate);

  /// 0 with the content's lower end in view, 1 with its upper end; 1 when it does not scroll.
  float verticalNormalizedPosition() const;
  /// Moves the content there (clamped to 0..1).
  void setVerticalNormalizedPosition(float position);
  /// Canvas reference pixels per second the content moves up (negative: down).
  float velocity() const { return _velocity; }
  bool dragging() const { return _dragging; }

  /// What the event system calls with the finger's position in screen pixels: a drag began at
  /// `screen`, moved to `screen`, ended.
  void beginDrag(glm::vec2 screen);
  void drag(glm::vec2 screen);
  void endDrag();

 protected:
  void onUpdate(float delta) override;

 private:
  RectTransform* contentRect() const;
  /// Canvas reference pixels the content must move up to be within bounds.
  float outOfBounds(const RectTransform& content) const;
  /// Moves the content back within bounds; whether it had to.
  bool clamp(RectTransform& content);

  ObjectPath _content;
  ObjectPath _viewport;
  bool _inertia;
  float _deceleration = 0.0f;
  bool _dragging = false;
  glm::vec2 _dragStart{0.0f};
  glm::vec2 _contentStart{0.0f};
  float _velocity = 0.0f;
  float _lastY = 0.0f;
  mutable bool _reportedNoRect = false;
};

}  // namespace engine::ui
