/*
 * Writes a reference between two objects of one tree as a relative path of names, and walks such a
 * path back to an object. `set` stores the path together with the target it was given. `resolve`
 * returns that remembered target while it lives and walks the path only when there is none, so
 * renaming or moving the target does not disturb a reference that already holds it.
 */
#include "engine/ui/object_path.h"

#include <vector>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine::ui {

namespace {

// Climbing past the root or missing a child makes `at` null, which ends the loop and is the
// result. Empty steps stay put, so "a//b" walks like "a/b".
Object* walk(const Object& from, std::string_view path) {
  Object* at = const_cast<Object*>(&from);
  while (at && !path.empty()) {
    const auto slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step == "..") {
      at = at->parent();
    } else if (step != "." && !step.empty()) {
      at = at->findChild(step);
    }
  }
  return at;
}

std::size_t depth(const Object& object) {
  std::size_t d = 0;
  for (const Object* o = object.parent(); o; o = o->parent()) ++d;
  return d;
}

}  // namespace

ObjectPath& ObjectPath::operator=(const ObjectPath& other) {
  _path = other._path;
  // The same path may name a different object from its new place, so the remembered target is not
  // carried over.
  _target = nullptr;
  _reported = false;
  return *this;
}

bool ObjectPath::set(const Object& from, const Object* target) {
  if (!target) {
    *this = ObjectPath{};
    return true;
  }
  // Climb both to the same depth, then together to the common ancestor.
  const Object* up = &from;
  const Object* down = target;
  // Example: from A/B to A/C/D the depths are 1 and 2. D is put on the descent first, then one
  // "../" is written and C joins it, giving "../C/D".
  std::size_t upDepth = depth(*up);
  std::size_t downDepth = depth(*down);
  std::vector<const Object*> descent;
  std::string path;
  while (upDepth > downDepth) {
    up = up->parent();
    --upDepth;
    path += "../";
  }
  while (downDepth > upDepth) {
    descent.push_back(down);
    down = down->parent();
    --downDepth;
  }
  while (up != down) {
    path += "../";
    descent.push_back(down);
    up = up->parent();
    down = down->parent();
  }
  // At equal depths, objects of separate trees run off their roots together, so both are null
  // here. Returning before any member is written keeps the old reference.
  if (!up) return false;
  for (auto it = descent.rbegin(); it != descent.rend(); ++it) path += (*it)->name() + "/";
  // A target equal to `from` needs no steps; this leaves "." once the slash is popped, since an
  // empty path would mean no reference.
  if (path.empty()) path = "./";
  path.pop_back();
  _path = std::move(path);
  _target = const_cast<Object*>(target);
  _reported = false;
  return true;
}

Object* ObjectPath::resolve(const Object& from, std::string_view owner) const {
  if (_path.empty()) return nullptr;
  if (Object* known = _target.get()) return known;
  Object* found = walk(from, _path);
  // A failed walk is repeated on the next call, so an object added later is still found; only the
  // warning is held back.
  if (!found && !_reported) {
    _reported = true;
    log::warn("the {} on '{}' refers to '{}', which is not there", owner, from.name(), _path);
  }
  _target = found;
  return found;
}

}  // namespace engine::ui
