#pragma once
/// The notice bus: for each notice id, the ordered listeners it calls synchronously.
///
/// Dispatch works on a copy of the id's listeners taken when the notice is posted: a listener
/// added during the dispatch is first called by the next notice; one removed during it is not
/// called after its removal. Nested notices are dispatched completely before the outer one goes
/// on. Exceptions thrown by a listener are not caught here.

#include <any>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/scene/subscription.h"
#include "game/core/NoticeConfig.h"

namespace game {

/// A callable bound to one object and one of its methods (int tag, data). Two listeners are
/// equal when they are bound to the same object and the same method, so a listener built afresh
/// for Unregister matches the registered one.
class NoticeDataListener {
 public:
  /// A null listener, ignored by Register and Unregister.
  NoticeDataListener() = default;
  /// Binds `method` of `owner`; a virtual method calls the override of the owner's class.
  template <class T>
  NoticeDataListener(T* owner, void (T::*method)(int, const std::any&)) : _owner(owner) {
    static_assert(sizeof(method) <= sizeof(_method));
    std::memcpy(_method.data(), &method, sizeof(method));
    _call = [owner, method](int tag, const std::any& data) { (owner->*method)(tag, data); };
  }

  void operator()(int tag, const std::any& data) const { _call(tag, data); }
  explicit operator bool() const { return static_cast<bool>(_call); }
  friend bool operator==(const NoticeDataListener& a, const NoticeDataListener& b) {
    return a._owner == b._owner && a._method == b._method;
  }

 private:
  const void* _owner = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> _method{};
  std::function<void(int, const std::any&)> _call;
};

class NoticeDispatcher {
 public:
  /// The process-wide bus, created on first use.
  static NoticeDispatcher& GetInstance();
  /// Drops the bus and every listener (between tests).
  static void ResetInstance();

  /// Adds `listener` under id `type`, at the end; a null or an already registered listener is
  /// ignored.
  void Register(int type, const NoticeDataListener& listener);
  /// Registers `listener` under id `type` for as long as the returned subscription is kept; the
  /// subscription removes it when destroyed, and does nothing once the bus is gone.
  [[nodiscard]] engine::Subscription Subscribe(int type, const NoticeDataListener& listener);
  /// Removes the first listener equal to `listener` from id `type`.
  void Unregister(int type, const NoticeDataListener& listener);
  /// Calls every listener of `type` with (`tag`, `data`), in registration order.
  void Notify(int type, int tag = 0, const std::any& data = {});
  /// Posts notice `Id` with `tag` and no data (a notice that carries data may go without).
  template <int Id>
  void Post(int tag = 0) {
    Notify(Id, tag);
  }
  /// Posts notice `Id` with `tag` and its data, of the type `NoticeData<Id>` names.
  template <int Id, class Data = NoticeDataOf<Id>>
  requires(!std::is_void_v<Data> && std::is_same_v<Data, NoticeDataOf<Id>>) void Post(
      int tag, const std::type_identity_t<Data>& data) {
    Notify(Id, tag, std::any(data));
  }
  /// A listener's view of notice `Id`'s data; null when the notice came without.
  template <int Id, class Data = NoticeDataOf<Id>>
  requires(!std::is_void_v<Data> &&
           std::is_same_v<Data, NoticeDataOf<Id>>) static const Data* DataOf(const std::any& data) {
    return std::any_cast<Data>(&data);
  }

  /// Number of listeners of `type`.
  std::size_t ListenerCount(int type) const;
  /// Called with (id, tag) for every notice posted, listeners or not; the headless trace uses it.
  void SetObserver(std::function<void(int, int)> observer) { _observer = std::move(observer); }

 private:
  struct Entry {
    NoticeDataListener listener;
    std::shared_ptr<bool> registered;
  };
  std::unordered_map<int, std::vector<Entry>> _dict;
  // A deque, so a nested notice growing it leaves the outer copies where they are.
  std::deque<std::vector<Entry>> _snapshots;
  std::size_t _depth = 0;
  std::function<void(int, int)> _observer;
  // Lives as long as the bus: a subscription outliving it (a screen after a reset) ends nothing.
  std::shared_ptr<const char> _life = std::make_shared<const char>();
};

}  // namespace game
