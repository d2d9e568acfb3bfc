#pragma once
/// A registration kept as an object: whoever holds the `Subscription` is registered, and the
/// registration ends when it is destroyed, reset or assigned over. Move-only, so one registration
/// has one owner. Ending it after the list it was made with is gone does nothing.

#include <functional>
#include <utility>

namespace engine {

class Subscription {
 public:
  /// Holds nothing.
  Subscription() = default;
  /// Holds a registration that `end` ends (called at most once).
  explicit Subscription(std::function<void()> end) : _end(std::move(end)) {}
  Subscription(Subscription&& other) noexcept : _end(std::exchange(other._end, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      _end = std::exchange(other._end, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  /// Ends the registration now; then holds nothing.
  void reset() {
    if (auto end = std::exchange(_end, {})) end();
  }
  /// Whether it holds a registration.
  explicit operator bool() const { return static_cast<bool>(_end); }

 private:
  std::function<void()> _end;
};

/// The subscription of a component that templates copy: a copy holds nothing, since the copied
/// component registers itself when it is enabled in its own scene.
class ComponentSubscription : public Subscription {
 public:
  ComponentSubscription() = default;
  ComponentSubscription(const ComponentSubscription&) : Subscription() {}
  ComponentSubscription& operator=(const ComponentSubscription&) = delete;
  /// Takes over `other`'s registration, ending the one held before.
  ComponentSubscription& operator=(Subscription&& other) noexcept {
    Subscription::operator=(std::move(other));
    return *this;
  }
  ~ComponentSubscription() = default;
};

}  // namespace engine
