#pragma once
/// Lookups and small changes the screens share: children found by name
/// with a log line naming the template when one is missing, and showing or hiding an object only
/// when that changes it.

#include <string>
#include <string_view>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/core/Logger.h"
#include "game/core/Utils.h"

namespace game::screen_parts {

/// The direct child `name` of `parent`; a missing one is logged naming `where` (the template).
/// A null parent gives null quietly: its own absence was logged already.
inline engine::Object* Child(const engine::Object* parent, std::string_view name,
                             std::string_view where) {
  engine::Object* child = Utils::GetChildSceneObject(parent, name);
  if (parent && !child)
    Logger::LogError("{}: '{}' has no child '{}'; that part of the screen does nothing", where,
                     parent->name(), name);
  return child;
}

/// The component T (of kind `kind`, for the log) of the direct child `name` of `parent`; a
/// missing child or component is logged naming `where`.
template <class T>
T* Widget(const engine::Object* parent, std::string_view name, std::string_view kind,
          std::string_view where) {
  engine::Object* child = Child(parent, name, where);
  T* widget = child ? child->getComponent<T>() : nullptr;
  if (child && !widget)
    Logger::LogError("{}: '{}' has no {}; that part of the screen does nothing", where, name, kind);
  return widget;
}

inline void SetShown(engine::Object* object, bool shown) {
  if (object && object->activeSelf() != shown) object->setActive(shown);
}
template <class C>
void SetShown(const engine::Handle<C>& component, bool shown) {
  if (C* c = component.get()) SetShown(&c->object(), shown);
}
template <class C>
bool IsShown(const engine::Handle<C>& component) {
  const C* c = component.get();
  return c && c->object().activeSelf();
}

}  // namespace game::screen_parts
