/*
 * Turns the touches of one frame into pointer calls in the order the input lists them, holding any
 * cancellation back until the loop is over.
 */
#include "engine/input/ui_feed.h"

#include "engine/ui/event_system.h"

namespace engine {

void feedPointers(const Input& input, ui::EventSystem& events) {
  bool cancelled = false;
  for (const Touch& t : input.touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        events.pointerDown(t.position, t.fingerId);
        break;
      case TouchPhase::Moved:
        events.pointerMove(t.position, t.fingerId);
        break;
      case TouchPhase::Ended:
        events.pointerUp(t.position, t.fingerId);
        break;
      case TouchPhase::Canceled:
        cancelled = true;
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
  // However many fingers were cancelled, one call after the loop covers them.
  if (cancelled) events.cancelAll();
}

}  // namespace engine
