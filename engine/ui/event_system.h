#pragma once
/// Pointer input for the UI: whoever pumps input (the app's input system, a test) hands each
/// finger's down, move and up to the scene's EventSystem in screen pixels, origin at the lower
/// left of the window (flip SDL's y: height - y). The mouse is one more finger.
///
/// A finger going down finds the topmost element under it: the last, in paint order, of the
/// graphics that take taps (raycastTarget) on active objects under active canvases, where their
/// rect is not clipped away. Later siblings and deeper children are on top; a later canvas is
/// above an earlier one. From that element:
///   - the nearest Button or Toggle at or above it is pressed, released when the finger lifts,
///     and clicked if the finger lifts over that same one;
///   - the nearest ScrollRect at or above it is dragged once the finger moves dragThreshold
///     pixels; the press is then released and no click follows.
/// Handlers run inside these calls.

#include <glm/glm.hpp>

#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Scene;
}

namespace engine::ui {

class Selectable;
class ScrollRect;

struct EventSystemOptions {
  /// Screen pixels a finger moves before its press becomes a drag.
  float dragThreshold = 10.0f;
};

/// One per scene, on any object; find() gives it.
class EventSystem : public Cloneable<EventSystem> {
 public:
  /// An event system with no fingers down.
  explicit EventSystem(const EventSystemOptions& options = {});
  /// A copy has no fingers down.
  EventSystem(const EventSystem& other);
  /// "EventSystem", for log lines.
  std::string_view kindName() const override { return "EventSystem"; }

  /// The scene's event system: the first on an active object, depth first; null if none.
  static EventSystem* find(const Scene& scene);

  /// The pointer id for a lone mouse; fingers use ids of their own.
  static constexpr int kMouse = 0;
  /// A finger went down, moved or lifted at `screen` (pixels). A second down for a pointer that
  /// is already down ends the first without a click; moves and ups of pointers that are not
  /// down are ignored.
  void pointerDown(glm::vec2 screen, int pointer = kMouse);
  void pointerMove(glm::vec2 screen, int pointer = kMouse);
  void pointerUp(glm::vec2 screen, int pointer = kMouse);
  /// Lifts every finger without clicks (the window lost focus).
  void cancelAll();

  /// Screen pixels.
  float dragThreshold() const { return _dragThreshold; }
  void setDragThreshold(float pixels);

 protected:
  void onEnterScene() override;

 private:
  struct Pointer {
    int id = 0;
    glm::vec2 start{0.0f};
    Handle<Object> hit;
    Handle<Selectable> press;
    Handle<ScrollRect> scroll;
    bool dragging = false;
  };
  Scene* scene() const;
  void end(Pointer pointer);

  float _dragThreshold;
  std::vector<Pointer> _pointers;
};

/// The topmost element that takes a tap at `screen` (pixels), or null.
Object* raycast(const Scene& scene, glm::vec2 screen);

/// Taps the centre of the object at `path`, a path of object names from a top-level object
/// ("Canvas/MapRoot/MainUI/Offset/buttonShoot"): a down and an up through the scene's event
/// system, so whatever is on top there takes it. Returns whether the tap reached that object (or
/// something inside it) and, for a button or toggle, was taken; otherwise logs why not.
bool tapPath(Scene& scene, std::string_view path);

/// The rectangle (pixels, from the bottom left) of the object at `path` as tapPath finds it:
/// active, under an active canvas, with an area. None otherwise. For a page or a test outside the
/// program that touches the element where it is.
std::optional<Rect> locatePath(const Scene& scene, std::string_view path);

}  // namespace engine::ui
