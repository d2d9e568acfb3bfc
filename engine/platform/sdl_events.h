#pragma once
// Turning SDL's events into the engine's input (private to the platform layer).

#include <SDL.h>

#include <glm/glm.hpp>

#include "engine/input/input.h"

namespace engine::platform {

/// The engine's key for an SDL key code; Key::Unknown for keys the engine does not name.
Key keyFromSdl(SDL_Keycode code);

/// How window points map to drawable pixels (origin bottom-left, y up).
struct PointerSpace {
  glm::vec2 windowSize{1.0f};
  glm::vec2 drawableSize{1.0f};
  glm::vec2 fromWindow(float x, float y) const;
  glm::vec2 fromNormalized(float x, float y) const;
};

/// Feeds one input event to `input`; false when the event is no input event.
bool feedInput(const SDL_Event& event, const PointerSpace& space, Input& input);

}  // namespace engine::platform
