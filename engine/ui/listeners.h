#pragma once
/// A list of handlers for one UI event (a button's tap, a toggle's change). Screens keep the
/// `Subscription` that `subscribe` returns while they are open, and the handler goes with it;
/// `addListener` and `removeListener` are the same registration kept by hand.

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/subscription.h"

namespace engine::ui {

/// Names one added handler; never 0.
using ListenerId = std::uint64_t;

template <class... Args>
class Listeners {
 public:
  Listeners() = default;
  /// A copy starts with no handlers: a copied button does not call the original's.
  Listeners(const Listeners&) {}
  Listeners& operator=(const Listeners&) = delete;

  /// Adds a handler; returns its id for removeListener.
  ListenerId addListener(std::function<void(Args...)> call) {
    auto entry = std::make_shared<Entry>();
    entry->call = std::move(call);
    return insert(std::move(entry));
  }

  /// Adds `method` called on `target`. The handler is skipped, and dropped, once the target is
  /// destroyed; removeListener(target, method) removes exactly this one.
  template <class T>
  requires std::derived_from<T, Tracked> ListenerId addListener(T& target,
                                                                void (T::*method)(Args...)) {
    auto entry = std::make_shared<Entry>();
    Handle<T> handle(target);
    entry->call = [handle, method](Args... args) {
      if (T* t = handle.get()) (t->*method)(args...);
    };
    entry->key = keyOf(target, method);
    entry->life = target.lifeToken();
    entry->tracked = true;
    return insert(std::move(entry));
  }

  /// Adds `method` called on `target` for as long as the returned subscription is kept.
  template <class T>
  requires std::derived_from<T, Tracked>
  [[nodiscard]] Subscription subscribe(T& target, void (T::*method)(Args...)) {
    addListener(target, method);
    std::weak_ptr<Entry> entry = _entries.back();
    return Subscription([entry] {
      if (auto e = entry.lock()) e->removed = true;
    });
  }

  /// Removes the handler with that id; false when there is none (already removed).
  bool removeListener(ListenerId id) {
    return removeIf([id](const Entry& e) { return e.id == id; });
  }
  /// Removes the handler added as (target, method); false when there is none.
  template <class T>
  requires std::derived_from<T, Tracked>
  bool removeListener(T& target, void (T::*method)(Args...)) {
    prune();
    const Key key = keyOf(target, method);
    return removeIf([&key](const Entry& e) { return e.tracked && e.key == key; });
  }

  /// Handlers added and not removed (or dropped with their target).
  std::size_t listenerCount() const {
    std::size_t live = 0;
    for (const auto& e : _entries) live += e->removed || (e->tracked && e->life.expired()) ? 0 : 1;
    return live;
  }

  /// Calls every handler in the order added. Handlers may add or remove handlers, or destroy the
  /// owner of this list: ones removed during the call are skipped, ones added first run next time.
  void invoke(Args... args) {
    prune();
    const std::vector<std::shared_ptr<Entry>> snapshot = _entries;
    for (const auto& e : snapshot)
      if (!e->removed) e->call(args...);
  }

 private:
  struct Key {
    const void* target = nullptr;
    std::type_index type = typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> method{};
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    ListenerId id = 0;
    std::function<void(Args...)> call;
    Key key;
    std::weak_ptr<const char> life;
    bool tracked = false;
    bool removed = false;
  };

  template <class T>
  static Key keyOf(T& target, void (T::*method)(Args...)) {
    static_assert(sizeof(method) <= sizeof(Key::method), "member function pointer too wide");
    Key key;
    key.target = &target;
    key.type = typeid(method);
    std::memcpy(key.method.data(), &method, sizeof(method));
    return key;
  }

  // Drops handlers whose target is gone, so a new object at a dead one's address is not taken
  // for it, and those whose subscription ended.
  void prune() {
    std::erase_if(_entries,
                  [](const auto& e) { return e->removed || (e->tracked && e->life.expired()); });
  }

  ListenerId insert(std::shared_ptr<Entry> entry) {
    prune();
    entry->id = ++_lastId;
    _entries.push_back(std::move(entry));
    return _lastId;
  }

  template <class Match>
  bool removeIf(Match match) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
      if (match(**it)) {
        (*it)->removed = true;
        _entries.erase(it);
        return true;
      }
    }
    return false;
  }

  std::vector<std::shared_ptr<Entry>> _entries;
  ListenerId _lastId = 0;
};

}  // namespace engine::ui
