#pragma once
// The walk shared by drawing and tapping, so both agree on what is where: every active object
// under every active canvas, in paint order (a parent before its children, children in sibling
// order), with the clip rect that masks and scroll viewports above it impose.

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine::ui::detail {

// visit(Object&, const Frame&, const Rect& clip), clip in screen pixels.
template <class Visit>
void walkUiTree(Object& object, const Rect& clip, const Object* viewport, Visit& visit) {
  const Frame& frame = layoutFrame(object);
  visit(object, frame, clip);
  // A scroll rect's viewport may sit further down; it clips once the walk reaches it.
  if (const auto* scroll = object.getComponent<ScrollRect>()) viewport = scroll->viewport();
  Rect inner = clip;
  if (&object == viewport || object.getComponent<Mask>()) inner = clip.intersect(frame.screenRect);
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    Object& child = *object.child(i);
    if (child.activeSelf()) walkUiTree(child, inner, viewport, visit);
  }
}

template <class Visit>
void findCanvases(Object& object, Visit& visit) {
  if (!object.activeSelf()) return;
  if (const auto* canvas = object.getComponent<Canvas>()) {
    walkUiTree(object, canvas->screenRect(), nullptr, visit);
    return;
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) findCanvases(*object.child(i), visit);
}

template <class Visit>
void walkUi(const Scene& scene, Visit&& visit) {
  for (std::size_t i = 0; i < scene.rootCount(); ++i) findCanvases(*scene.root(i), visit);
}

}  // namespace engine::ui::detail
