#pragma once
/// Player input for one frame: keys, mouse buttons, touches and the mouse axes.
///
/// Game code reads it; the platform's event pump (or a test) feeds it. Each frame begins with
/// beginFrame(), then the frame's events are fed, then the scene ticks and reads the result.
///
/// Positions are in drawable pixels with the origin at the bottom-left corner and y up, the same
/// space as a camera's screen points. The mouse's left button acts as one finger, so a game that
/// reads touches works with a mouse too.

#include <glm/glm.hpp>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The keys the engine knows. Back is Android's back button (and the browser-style back key).
enum class Key : std::uint8_t {
  Unknown,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  Back,
  Count
};

/// Where a touch is in its life. A touch that began and ended within one frame is reported as
/// Began in that frame and Ended in the next, so both are seen.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen (or the mouse's left button).
struct Touch {
  /// Small number naming the finger while it touches: the lowest one free when it went down.
  int fingerId = 0;
  /// Pixels, origin bottom-left.
  glm::vec2 position{0.0f};
  /// Pixels moved since the previous frame.
  glm::vec2 deltaPosition{0.0f};
  /// Where it is in its life this frame.
  TouchPhase phase = TouchPhase::Began;
};

/// Mouse buttons.
enum class MouseButton : std::uint8_t { Left, Right, Middle, Count };

class Input {
 public:
  /// The pointer source of the mouse; touch sources are the platform's finger ids.
  static constexpr std::int64_t kMouseSource = -1;
  /// What one notch of the mouse wheel reads as on "Mouse ScrollWheel".
  static constexpr float kWheelPerNotch = 0.1f;

  /// No keys, buttons or fingers down.
  Input();

  // --- reading ---
  /// Held down now.
  bool key(Key key) const;
  /// Went down this frame.
  bool keyDown(Key key) const;
  /// Went up this frame.
  bool keyUp(Key key) const;

  /// Held down now, went down this frame, went up this frame.
  bool mouseButton(MouseButton button) const;
  bool mouseButtonDown(MouseButton button) const;
  bool mouseButtonUp(MouseButton button) const;
  /// Pixels, origin bottom-left.
  glm::vec2 mousePosition() const { return _mousePosition; }

  /// The value of a named axis this frame. "Mouse X" and "Mouse Y" are the movement this frame of
  /// the mouse (on a touch screen, of the first finger) in pixels times axisScale(), y up.
  /// "Mouse ScrollWheel" is the wheel's turn this frame, kWheelPerNotch a notch, positive away
  /// from the player. An unknown name reads 0 and is logged once.
  float axis(std::string_view name) const;
  /// What one pixel of movement reads as on the mouse axes; 0.1 by default.
  float axisScale() const { return _axisScale; }
  void setAxisScale(float perPixel) { _axisScale = perPixel; }

  /// The fingers on the screen this frame (those lifted this frame too), in the order they went
  /// down, and how many.
  std::span<const Touch> touches() const { return _touches; }
  std::size_t touchCount() const { return _touches.size(); }

  // --- feeding ---
  /// Starts a new frame: clears this frame's edges and movement, moves touches on in their life.
  void beginFrame();

  /// A key went down (a held key's repeats are no new presses) or up.
  void pressKey(Key key);
  void releaseKey(Key key);

  /// The mouse moved to `position` by `delta` pixels (y up).
  void moveMouse(glm::vec2 position, glm::vec2 delta);
  /// The mouse wheel turned by `notches` (fractions from smooth-scrolling devices), positive away
  /// from the player.
  void turnWheel(float notches);
  /// The left button also puts the mouse's finger down or up.
  void pressMouseButton(MouseButton button, glm::vec2 position);
  void releaseMouseButton(MouseButton button, glm::vec2 position);

  /// A finger from `source` (kMouseSource or a platform finger id) went down, moved, lifted or was
  /// taken away (the app lost the screen). Unknown sources on move/up are ignored.
  void pointerDown(std::int64_t source, glm::vec2 position);
  void pointerMove(std::int64_t source, glm::vec2 position);
  void pointerUp(std::int64_t source, glm::vec2 position);
  void pointerCancel(std::int64_t source);
  /// Lifts every key, button and finger: the window lost focus and their releases will not come.
  void releaseAll();

  /// Adds `value` to a named axis for this frame (tests; "Mouse X", "Mouse Y",
  /// "Mouse ScrollWheel").
  void addAxis(std::string_view name, float value);
  /// A quick tap at `position` with a finger of its own (tests): down this frame, up the next.
  void tap(glm::vec2 position);

 private:
  struct Pointer {
    std::int64_t source = 0;
    bool endPending = false;
  };
  using Keys = std::bitset<static_cast<std::size_t>(Key::Count)>;
  using Buttons = std::bitset<static_cast<std::size_t>(MouseButton::Count)>;

  int freeFingerId() const;
  std::ptrdiff_t find(std::int64_t source) const;
  bool knownAxis(std::string_view name, float** slot);
  void reportUnknownAxis(std::string_view name) const;

  Keys _held, _down, _up;
  Buttons _buttonsHeld, _buttonsDown, _buttonsUp;
  glm::vec2 _mousePosition{0.0f};
  glm::vec2 _mouseAxes{0.0f};
  float _wheel = 0.0f;
  float _axisScale = 0.1f;
  std::vector<Touch> _touches;
  std::vector<Pointer> _pointers;
  std::int64_t _nextTapSource = -2;
  mutable std::vector<std::string> _reportedAxes;
};

/// The input game code reads (not owned): the app's, or until one is set a built-in one that
/// never sees an event. Pass null to go back to that one.
void setCurrentInput(Input* input);
Input& currentInput();

}  // namespace engine
