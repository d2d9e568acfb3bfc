/*
 * Turns finger positions into presses, clicks and scroll drags, and taps objects by path. A down
 * raycasts the UI tree and stores handles to what it found; moves may turn that press into a drag,
 * and the up releases it and clicks if the finger is still over the same selectable. tapPath sends
 * a down and an up through the same two methods, after reading what it needs to explain a failure.
 * Handlers run in the middle of these calls and may destroy objects or feed in more input, so
 * finger records are copied or removed first and handles are read again afterwards.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <string>

#include "engine/log/log.h"
#include "engine/ui/detail/walk.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

namespace {

// tapPath's own finger, so a tap never disturbs a real one that is down.
constexpr int kTapPointer = -1;

// Every event system that has entered a scene and still stands. A scene mostly has one, and then
// finding it needs no walk of the tree.
std::vector<Handle<EventSystem>>& eventSystemsInScenes() {
  // One list serves all scenes, so find has to compare each entry's scene with the one asked for.
  static std::vector<Handle<EventSystem>> all;
  return all;
}

// Looks on `from` itself, then upwards. The component is tested before the canvas, so one on the
// canvas object still counts, but nothing above that canvas does. A null `from` gives null.
template <class T>
T* nearest(Object* from) {
  for (Object* o = from; o; o = o->parent()) {
    if (auto* found = o->getComponent<T>()) return found;
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

// Unlike nearest, this passes over disabled scroll rects, so an enabled one further out can take
// the drag.
ScrollRect* nearestScroll(Object* from) {
  for (Object* o = from; o; o = o->parent()) {
    if (auto* found = o->getComponent<ScrollRect>(); found && found->enabled()) return found;
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

bool takesTaps(const Object& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (const auto* g = componentCast<Graphic>(object.component(i)); g && g->raycastTarget())
      return true;
  return false;
}

std::string pathOf(const Object& object) {
  std::string path = object.name();
  for (const Object* o = object.parent(); o && o->parent(); o = o->parent())
    path = o->name() + "/" + path;
  return path;
}

bool within(const Object* object, const Object& ancestor) {
  for (const Object* o = object; o; o = o->parent())
    if (o == &ancestor) return true;
  return false;
}

// The object at `path` below a top-level object; on failure `reached` is the part that exists.
Object* findAtPath(const Scene& scene, std::string_view path, std::string_view& reached) {
  const std::size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  std::size_t best = 0;
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    Object* at = scene.root(i);
    if (at->name() != first) continue;
    std::size_t used = first.size();
    // `used` is the length of the path matched so far and sits on a slash or the end. For
    // "Canvas/Map/Button" it starts at 6, looks up the 3 characters from 7 ("Map"), moves to 10,
    // looks up "Button" and ends at 17, the full length.
    while (used < path.size()) {
      const std::size_t next = std::min(path.find('/', used + 1), path.size());
      Object* below = at->findChild(path.substr(used + 1, next - used - 1));
      if (!below) break;
      at = below;
      used = next;
    }
    if (used >= path.size()) return at;
    // Several top-level objects may share a name, so a dead end moves on to the next one, and the
    // longest match is kept for the log message.
    best = std::max(best, used);
  }
  reached = path.substr(0, best);
  return nullptr;
}

}  // namespace

EventSystem::EventSystem(const EventSystemOptions& options)
    : _dragThreshold(std::max(options.dragThreshold, 0.0f)) {}

EventSystem::EventSystem(const EventSystem& other)
    : Cloneable(other), _dragThreshold(other._dragThreshold) {}

EventSystem* EventSystem::find(const Scene& scene) {
  auto& all = eventSystemsInScenes();
  // Entries leave the list here, once their handle has gone null, and not when a system leaves its
  // scene.
  std::erase_if(all, [](const Handle<EventSystem>& system) { return !system; });
  EventSystem* only = nullptr;
  int count = 0;
  for (const Handle<EventSystem>& system : all)
    if (system->object().scene() == &scene) {
      only = system.get();
      ++count;
    }
  if (count == 0) return nullptr;
  if (count == 1) return only->object().activeInHierarchy() ? only : nullptr;
  // With several, the first in the tree's order is the one.
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (auto* found = scene.root(i)->getComponentInChildren<EventSystem>()) return found;
  return nullptr;
}

void EventSystem::onEnterScene() {
  eventSystemsInScenes().emplace_back(this);
  // Runs after the registration above, so find already counts this system. There is no warning
  // when this one comes first in the tree.
  if (EventSystem* first = find(*object().scene()); first && first != this)
    log::warn("'{}' has a second EventSystem; the scene's input goes to the one on '{}'",
              object().name(), first->object().name());
}

void EventSystem::setDragThreshold(float pixels) {
  _dragThreshold = std::max(pixels, 0.0f);
}

Scene* EventSystem::scene() const {
  Scene* in = hasObject() ? object().scene() : nullptr;
  if (!in) log::warn("an EventSystem outside any scene was given pointer input; it is ignored");
  return in;
}

void EventSystem::pointerDown(glm::vec2 screen, int pointer) {
  if (auto it = std::find_if(_pointers.begin(), _pointers.end(),
                             [&](const Pointer& p) { return p.id == pointer; });
      it != _pointers.end()) {
    // Copied and erased before end runs, because a release handler may change _pointers and
    // invalidate the iterator.
    const Pointer stale = *it;
    _pointers.erase(it);
    end(stale);
  }
  Scene* in = scene();
  if (!in) return;
  Object* hit = raycast(*in, screen);
  Pointer down;
  down.id = pointer;
  down.start = screen;
  down.hit = hit;
  down.press = nearest<Selectable>(hit);
  down.scroll = nearestScroll(hit);
  // Stored before press() runs, so a handler that calls cancelAll finds this finger. A down that
  // hits nothing is stored too, with null handles.
  _pointers.push_back(down);
  if (Selectable* pressed = down.press.get()) pressed->press();
}

void EventSystem::pointerMove(glm::vec2 screen, int pointer) {
  auto it = std::find_if(_pointers.begin(), _pointers.end(),
                         [&](const Pointer& p) { return p.id == pointer; });
  if (it == _pointers.end()) return;
  ScrollRect* scroll = it->scroll.get();
  if (!scroll) return;
  if (!it->dragging) {
    // Reaching the threshold exactly starts the drag: at 10 pixels, a move of (6, 7) is about 9.2
    // and stays a press, while (6, 8) is 10 and drags.
    if (glm::distance(screen, it->start) < _dragThreshold) return;
    it->dragging = true;
    // The press is cleared from the record before any handler runs, so the later pointerUp has
    // nothing to release or click.
    const Handle<Selectable> pressed = it->press;
    it->press = nullptr;
    scroll->beginDrag(it->start);
    if (Selectable* s = pressed.get()) s->release();
    // Handlers may have destroyed the scroll rect.
    scroll = nullptr;
    // Looked up again by id, since handlers may also have changed _pointers and left `it`
    // dangling. If the finger was ended meanwhile, scroll stays null.
    for (const auto& p : _pointers)
      if (p.id == pointer) scroll = p.scroll.get();
    if (!scroll) return;
  }
  scroll->drag(screen);
}

void EventSystem::pointerUp(glm::vec2 screen, int pointer) {
  auto it = std::find_if(_pointers.begin(), _pointers.end(),
                         [&](const Pointer& p) { return p.id == pointer; });
  if (it == _pointers.end()) return;
  const Pointer up = *it;
  _pointers.erase(it);
  if (Selectable* pressed = up.press.get()) pressed->release();
  if (up.dragging) {
    if (ScrollRect* scroll = up.scroll.get()) scroll->endDrag();
    return;
  }
  Scene* in = scene();
  // Read from the handle a second time because release() may have destroyed the selectable.
  Selectable* pressed = up.press.get();
  if (!in || !pressed) return;
  // Compares selectables and not the objects hit, so going down on a button's label and lifting
  // over its background still clicks.
  if (nearest<Selectable>(raycast(*in, screen)) == pressed) pressed->click();
}

void EventSystem::cancelAll() {
  std::vector<Pointer> all;
  // Swapped out first, so handlers see no fingers down and cannot disturb the loop.
  all.swap(_pointers);
  for (const auto& p : all) end(p);
}

void EventSystem::end(Pointer pointer) {
  if (Selectable* pressed = pointer.press.get()) pressed->release();
  if (ScrollRect* scroll = pointer.scroll.get(); scroll && pointer.dragging) scroll->endDrag();
}

Object* raycast(const Scene& scene, glm::vec2 screen) {
  Object* top = nullptr;
  detail::walkUi(scene, [&](Object& object, const detail::Frame& frame, const Rect& clip) {
    // The walk goes back to front and is not cut short: each later match overwrites the earlier
    // one, leaving the topmost.
    if (frame.screenRect.intersect(clip).contains(screen) && takesTaps(object)) top = &object;
  });
  return top;
}

std::optional<Rect> locatePath(const Scene& scene, std::string_view path) {
  std::string_view found;
  const Object* target = findAtPath(scene, path, found);
  if (!target || !target->activeInHierarchy()) return std::nullopt;
  std::optional<Rect> rect;
  // The walk visits only what lies under an active canvas, so an object elsewhere leaves rect
  // unset and gives none.
  detail::walkUi(scene, [&](Object& object, const detail::Frame& frame, const Rect&) {
    if (&object == target) rect = frame.screenRect;
  });
  if (rect && rect->empty()) return std::nullopt;
  return rect;
}

bool tapPath(Scene& scene, std::string_view path) {
  std::string_view found;
  Object* target = findAtPath(scene, path, found);
  if (!target) {
    if (found.empty()) {
      log::warn("tapPath '{}': there is no top-level object named '{}'", path,
                path.substr(0, path.find('/')));
    } else {
      log::warn("tapPath '{}': '{}' exists but has nothing at the rest of the path", path, found);
    }
    return false;
  }
  if (!target->activeInHierarchy()) {
    log::warn("tapPath '{}': it is inactive", path);
    return false;
  }
  EventSystem* events = EventSystem::find(scene);
  if (!events) {
    log::warn("tapPath '{}': the scene has no EventSystem", path);
    return false;
  }
  bool underCanvas = false;
  Rect rect;
  Rect clip;
  Rect screen;
  detail::walkUi(scene, [&](Object& object, const detail::Frame& frame, const Rect& clipped) {
    if (&object != target) return;
    underCanvas = true;
    rect = frame.screenRect;
    clip = clipped;
    screen = frame.canvas ? frame.canvas->screenRect() : Rect{};
  });
  if (!underCanvas) {
    log::warn("tapPath '{}': it is not under an active canvas", path);
    return false;
  }
  if (rect.empty()) {
    log::warn("tapPath '{}': its rect has no area", path);
    return false;
  }
  const glm::vec2 centre = rect.center();
  // Tested before the clip, so that a centre off the screen is not blamed on a mask further down.
  if (!screen.contains(centre)) {
    log::warn("tapPath '{}': its centre ({}, {}) is off the screen", path, centre.x, centre.y);
    return false;
  }
  // Everything is read before the tap: its handlers may change the tree.
  Object* hit = raycast(scene, centre);
  const bool reached = within(hit, *target);
  // Kept as a string, since the blocking object may be gone once the tap's handlers have run.
  const std::string blocker = hit && !reached ? pathOf(*hit) : std::string();
  // The taker may sit above the target, as when the path names a label inside a button. With no
  // taker at all, reaching the target is enough for success.
  const Selectable* taker = nearest<Selectable>(hit);
  const bool interactable = !taker || taker->interactable();
  // Sent even when the target was not reached, so whatever is on top gets a real tap. Both calls
  // use the same point and no move, so no drag can start.
  events->pointerDown(centre, kTapPointer);
  events->pointerUp(centre, kTapPointer);

  if (!reached) {
    if (!clip.contains(centre)) {
      log::warn("tapPath '{}': its centre is clipped away by a mask or scroll viewport above it",
                path);
    } else if (!blocker.empty()) {
      log::warn("tapPath '{}': '{}' is on top of it there and took the tap", path, blocker);
    } else {
      log::warn("tapPath '{}': nothing there takes taps (no raycastTarget graphic on it)", path);
    }
    return false;
  }
  if (!interactable) {
    log::warn("tapPath '{}': it is not interactable", path);
    return false;
  }
  return true;
}

}  // namespace engine::ui
