#pragma once
/// A reference from a component to another object of its tree, kept as a path of names relative
/// to the component's object: "Viewport/Content" goes down, ".." up, "." is the object itself.
/// Because it is a path, a copy of a template refers into its own copy of the tree.

#include <string>
#include <string_view>

#include "engine/scene/handle.h"

namespace engine {
class Object;
}

namespace engine::ui {

class ObjectPath {
 public:
  /// Refers to nothing.
  ObjectPath() = default;
  /// Refers to the object at `path` (see above).
  explicit ObjectPath(std::string path) : _path(std::move(path)) {}
  /// The copy keeps the path and looks its target up afresh.
  ObjectPath(const ObjectPath& other) : _path(other._path) {}
  ObjectPath& operator=(const ObjectPath& other);

  const std::string& path() const { return _path; }
  /// No path: refers to nothing.
  bool empty() const { return _path.empty(); }

  /// Refers to `target` by its path from `from`; false (and nothing set) when the two are not in
  /// one tree. A null target clears the reference.
  bool set(const Object& from, const Object* target);

  /// The object the path names from `from`, or null. The result is kept until that object is
  /// destroyed; a path that names nothing is logged once, naming `owner` (a component kind).
  Object* resolve(const Object& from, std::string_view owner) const;

 private:
  std::string _path;
  mutable Handle<Object> _target;
  mutable bool _reported = false;
};

}  // namespace engine::ui
