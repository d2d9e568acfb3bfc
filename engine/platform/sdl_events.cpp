/*
 * Translates SDL's keyboard, mouse and touch events into calls on Input. feedInput switches on the
 * event type, maps key codes through keyFromSdl and mouse buttons through buttonOf, and turns
 * positions into drawable pixels through the PointerSpace it is given. SDL measures y downwards
 * from the top, so both PointerSpace conversions flip it. No state is kept between events.
 */
#include "engine/platform/sdl_events.h"

namespace engine::platform {

Key keyFromSdl(SDL_Keycode code) {
  // Letters and digits map by their distance from the first of their range: SDLK_c is 2 past
  // SDLK_a, giving Key::A + 2. This needs Key to list A to Z and Num0 to Num9 consecutively and in
  // order.
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  switch (code) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_AC_BACK:
      return Key::Back;
    default:
      return Key::Unknown;
  }
}

// With a 540 x 960 window and a 1080 x 1920 drawable the scale is 2, so the point (100, 200)
// becomes (200, 1520). Raising the window size to at least 1 avoids dividing by zero.
glm::vec2 PointerSpace::fromWindow(float x, float y) const {
  const glm::vec2 scale = drawableSize / glm::max(windowSize, glm::vec2(1.0f));
  return {x * scale.x, (windowSize.y - y) * scale.y};
}

glm::vec2 PointerSpace::fromNormalized(float x, float y) const {
  return {x * drawableSize.x, (1.0f - y) * drawableSize.y};
}

namespace {
bool buttonOf(Uint8 sdl, MouseButton& out) {
  switch (sdl) {
    case SDL_BUTTON_LEFT:
      out = MouseButton::Left;
      return true;
    case SDL_BUTTON_RIGHT:
      out = MouseButton::Right;
      return true;
    case SDL_BUTTON_MIDDLE:
      out = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}
}  // namespace

bool feedInput(const SDL_Event& event, const PointerSpace& space, Input& input) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Repeats sent while a key is held count as handled but never reach Input, so one hold gives
      // one press.
      if (!event.key.repeat) input.pressKey(keyFromSdl(event.key.keysym.sym));
      return true;
    case SDL_KEYUP:
      input.releaseKey(keyFromSdl(event.key.keysym.sym));
      return true;
    case SDL_MOUSEMOTION: {
      // Touch screens also send mouse events; the fingers are read on their own.
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
      const glm::vec2 scale = space.drawableSize / glm::max(space.windowSize, glm::vec2(1.0f));
      // A movement has no origin, so it is scaled and its y negated, without the subtraction from
      // the height: at scale 2, (3, 5) becomes (6, -10).
      const glm::vec2 delta(static_cast<float>(event.motion.xrel) * scale.x,
                            -static_cast<float>(event.motion.yrel) * scale.y);
      input.moveMouse(
          space.fromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
          delta);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      // buttonOf leaves `button` unset when it returns false, so this return must come before any
      // use of it. Extra mouse buttons still count as handled input.
      if (event.button.which == SDL_TOUCH_MOUSEID || !buttonOf(event.button.button, button))
        return true;
      const glm::vec2 at =
          space.fromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN)
        input.pressMouseButton(button, at);
      else
        input.releaseMouseButton(button, at);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // preciseY carries the fractions of smooth-scrolling devices; a flipped wheel turns back.
      const float notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY
                                                                            : event.wheel.preciseY;
      input.turnWheel(notches);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto source = static_cast<std::int64_t>(event.tfinger.fingerId);
      // SDL gives finger positions as fractions of the window, hence fromNormalized rather than
      // fromWindow.
      const glm::vec2 at = space.fromNormalized(event.tfinger.x, event.tfinger.y);
      if (event.type == SDL_FINGERDOWN)
        input.pointerDown(source, at);
      else if (event.type == SDL_FINGERMOTION)
        input.pointerMove(source, at);
      else
        input.pointerUp(source, at);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine::platform
