#pragma once
/// Weak references to engine things (scene objects, components, assets in flight) that read null
/// once their target is gone. Keep a Handle wherever a reference can outlive what it names: notice
/// data, timed sequences, tweens, blast points.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

/// Base of everything a Handle can name. A copy is a new thing with a lifetime of its own.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) : Tracked() {}
  Tracked& operator=(const Tracked&) { return *this; }
  virtual ~Tracked() = default;

  /// A token that expires when this thing does; for holders that cannot be templates.
  std::weak_ptr<const char> lifeToken() const { return _life; }

 private:
  std::shared_ptr<const char> _life = std::make_shared<const char>('\0');
};

/// A weak reference to a T (a Tracked). Reads null once the T is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target)
      : _target(target),
        _life(target ? static_cast<const Tracked*>(target)->lifeToken()
                     : std::weak_ptr<const char>{}) {}
  Handle(T& target) : Handle(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(other.get()) {}

  /// The target, or null when it is gone (or was never set).
  T* get() const { return _life.expired() ? nullptr : _target; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  /// Two handles are equal when they name the same live target (or are both null).
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }

 private:
  T* _target = nullptr;
  std::weak_ptr<const char> _life;
};

}  // namespace engine
