/*
 * Collects the events fed between two beginFrame calls into held states, one-frame edges, summed
 * axes and a list of touches. The left mouse button passes through the same pointer functions as
 * fingers, under kMouseSource. _touches and _pointers run in parallel: index i is one finger in
 * both, so they must grow, shrink and reorder together. A lifted or cancelled touch stays listed
 * until the next beginFrame, which gives readers a frame to see it.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine {

namespace {
// Only a reservation; further fingers make the vectors grow.
constexpr std::size_t kTypicalFingers = 10;

std::size_t index(Key key) {
  return static_cast<std::size_t>(key);
}
std::size_t index(MouseButton button) {
  return static_cast<std::size_t>(button);
}
}  // namespace

Input::Input() {
  _touches.reserve(kTypicalFingers);
  _pointers.reserve(kTypicalFingers);
}

// std::bitset::test throws for an index past the end, so Key::Count must not be passed.
// Key::Unknown reads false, since pressKey drops it.
bool Input::key(Key key) const {
  return _held.test(index(key));
}
bool Input::keyDown(Key key) const {
  return _down.test(index(key));
}
bool Input::keyUp(Key key) const {
  return _up.test(index(key));
}

bool Input::mouseButton(MouseButton button) const {
  return _buttonsHeld.test(index(button));
}
bool Input::mouseButtonDown(MouseButton button) const {
  return _buttonsDown.test(index(button));
}
bool Input::mouseButtonUp(MouseButton button) const {
  return _buttonsUp.test(index(button));
}

// The writable counterpart of axis(): a name added to one must be added to the other. slot is left
// alone when the name is unknown.
bool Input::knownAxis(std::string_view name, float** slot) {
  if (name == "Mouse X")
    *slot = &_mouseAxes.x;
  else if (name == "Mouse Y")
    *slot = &_mouseAxes.y;
  else if (name == "Mouse ScrollWheel")
    *slot = &_wheel;
  else
    return false;
  return true;
}

void Input::reportUnknownAxis(std::string_view name) const {
  if (std::find(_reportedAxes.begin(), _reportedAxes.end(), name) != _reportedAxes.end()) return;
  // Stores a copy, because the view may not outlive the call.
  _reportedAxes.emplace_back(name);
  log::error(
      "input: there is no axis '{}' (known: \"Mouse X\", \"Mouse Y\", \"Mouse ScrollWheel\")",
      name);
}

float Input::axis(std::string_view name) const {
  if (name == "Mouse X") return _mouseAxes.x;
  if (name == "Mouse Y") return _mouseAxes.y;
  if (name == "Mouse ScrollWheel") return _wheel;
  reportUnknownAxis(name);
  return 0.0f;
}

// The value goes in as it is, without _axisScale.
void Input::addAxis(std::string_view name, float value) {
  float* slot = nullptr;
  if (!knownAxis(name, &slot)) {
    reportUnknownAxis(name);
    return;
  }
  *slot += value;
}

void Input::beginFrame() {
  _down.reset();
  _up.reset();
  _buttonsDown.reset();
  _buttonsUp.reset();
  _mouseAxes = glm::vec2(0.0f);
  _wheel = 0.0f;

  // Drops touches that ended last frame and closes the gaps in order. If the first of three has
  // ended, the others move to 0 and 1. A quick tap, still Began with endPending set, becomes Ended
  // here and is dropped a frame later.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < _touches.size(); ++i) {
    Touch& t = _touches[i];
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    t.phase = _pointers[i].endPending ? TouchPhase::Ended : TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
    _touches[kept] = t;
    _pointers[kept] = _pointers[i];
    ++kept;
  }
  _touches.resize(kept);
  _pointers.resize(kept);
}

void Input::pressKey(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  // Tested before _held is set, or the press would look like a repeat. A press and release within
  // one frame leaves both edges set and the key not held.
  if (!_held.test(index(key))) _down.set(index(key));
  _held.set(index(key));
}

void Input::releaseKey(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  if (_held.test(index(key))) _up.set(index(key));
  _held.reset(index(key));
}

void Input::moveMouse(glm::vec2 position, glm::vec2 delta) {
  _mousePosition = position;
  _mouseAxes += delta * _axisScale;
  // pointerMove leaves the axes alone for this source, so the movement is not counted twice.
  if (_buttonsHeld.test(index(MouseButton::Left))) pointerMove(kMouseSource, position);
}

void Input::turnWheel(float notches) {
  _wheel += notches * kWheelPerNotch;
}

void Input::pressMouseButton(MouseButton button, glm::vec2 position) {
  if (button == MouseButton::Count) return;
  _mousePosition = position;
  if (!_buttonsHeld.test(index(button))) _buttonsDown.set(index(button));
  _buttonsHeld.set(index(button));
  if (button == MouseButton::Left) pointerDown(kMouseSource, position);
}

void Input::releaseMouseButton(MouseButton button, glm::vec2 position) {
  if (button == MouseButton::Count) return;
  _mousePosition = position;
  if (_buttonsHeld.test(index(button))) _buttonsUp.set(index(button));
  _buttonsHeld.reset(index(button));
  if (button == MouseButton::Left) pointerUp(kMouseSource, position);
}

// Touches that ended this frame still hold their number. With 0 and 2 listed the result is 1.
int Input::freeFingerId() const {
  for (int id = 0;; ++id) {
    const bool taken = std::any_of(_touches.begin(), _touches.end(),
                                   [id](const Touch& t) { return t.fingerId == id; });
    if (!taken) return id;
  }
}

// Passes over finished touches, so a source that goes down again in the same frame gets a new
// entry.
std::ptrdiff_t Input::find(std::int64_t source) const {
  for (std::size_t i = 0; i < _pointers.size(); ++i) {
    const bool gone =
        _touches[i].phase == TouchPhase::Ended || _touches[i].phase == TouchPhase::Canceled;
    if (_pointers[i].source == source && !gone) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

void Input::pointerDown(std::int64_t source, glm::vec2 position) {
  if (find(source) >= 0) {
    pointerMove(source, position);
    return;
  }
  Touch t;
  t.fingerId = freeFingerId();
  t.position = position;
  t.phase = TouchPhase::Began;
  _touches.push_back(t);
  _pointers.push_back(Pointer{source, false});
}

void Input::pointerMove(std::int64_t source, glm::vec2 position) {
  const std::ptrdiff_t i = find(source);
  if (i < 0) return;
  Touch& t = _touches[static_cast<std::size_t>(i)];
  const glm::vec2 delta = position - t.position;
  if (delta == glm::vec2(0.0f)) return;
  // Sums over the frame's events: (10, 10) to (13, 10) to (13, 14) gives (3, 4). Began is kept
  // below so that readers do not miss the start.
  t.deltaPosition += delta;
  t.position = position;
  if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
  // The mouse feeds its axes itself; on a touch screen the first finger drags them.
  if (source != kMouseSource && i == 0) _mouseAxes += delta * _axisScale;
}

void Input::pointerUp(std::int64_t source, glm::vec2 position) {
  const std::ptrdiff_t i = find(source);
  if (i < 0) return;
  // Counts the last stretch of movement first; afterwards the touch may be Ended and find would
  // skip it.
  pointerMove(source, position);
  auto& p = _pointers[static_cast<std::size_t>(i)];
  Touch& t = _touches[static_cast<std::size_t>(i)];
  if (t.phase == TouchPhase::Began)
    p.endPending = true;
  else
    t.phase = TouchPhase::Ended;
}

void Input::pointerCancel(std::int64_t source) {
  const std::ptrdiff_t i = find(source);
  if (i < 0) return;
  _touches[static_cast<std::size_t>(i)].phase = TouchPhase::Canceled;
}

// Held keys and buttons get an up edge as in a normal release, but fingers become Canceled, even
// one waiting on endPending.
void Input::releaseAll() {
  for (std::size_t k = 0; k < _held.size(); ++k)
    if (_held.test(k)) _up.set(k);
  _held.reset();
  for (std::size_t b = 0; b < _buttonsHeld.size(); ++b)
    if (_buttonsHeld.test(b)) _buttonsUp.set(b);
  _buttonsHeld.reset();
  for (auto& t : _touches)
    if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
}

namespace {
Input* installed = nullptr;
}

// The pointer is kept as it is, so the object must stay alive until another one or null is set.
void setCurrentInput(Input* input) {
  installed = input;
}

Input& currentInput() {
  static Input idle;
  return installed ? *installed : idle;
}

void Input::tap(glm::vec2 position) {
  // Counts down from -2, clear of kMouseSource. With a shared source, a second tap in the same
  // frame would only move the first.
  const std::int64_t source = _nextTapSource--;
  pointerDown(source, position);
  pointerUp(source, position);
}

}  // namespace engine
