#pragma once
/// Hands the fingers of each frame to the scene's UI event system.

#include "engine/input/input.h"

namespace engine {

namespace ui {
class EventSystem;
}

/// Gives `events` this frame's touches as pointer downs, moves and ups (finger ids as pointer
/// ids); a cancelled finger lifts every pointer without clicks.
void feedPointers(const Input& input, ui::EventSystem& events);

}  // namespace engine
