/*
 * Keeps the listeners of each id in a vector and calls them from a copy, so they may register or
 * unregister while a notice runs. An entry and its copies share one flag. Unregister clears it
 * before erasing the entry, which is how a running Notify knows to skip that listener.
 */
#include "game/core/NoticeDispatcher.h"

#include <algorithm>

namespace game {
namespace {
std::unique_ptr<NoticeDispatcher>& instance() {
  static std::unique_ptr<NoticeDispatcher> bus;
  return bus;
}
}  // namespace

NoticeDispatcher& NoticeDispatcher::GetInstance() {
  if (!instance()) instance() = std::make_unique<NoticeDispatcher>();
  return *instance();
}

void NoticeDispatcher::ResetInstance() {
  instance().reset();
}

void NoticeDispatcher::Register(int type, const NoticeDataListener& listener) {
  if (!listener) return;
  auto& list = _dict[type];
  for (const auto& e : list)
    if (e.listener == listener) return;
  list.push_back({listener, std::make_shared<bool>(true)});
}

engine::Subscription NoticeDispatcher::Subscribe(int type, const NoticeDataListener& listener) {
  Register(type, listener);
  // The weak pointer expires with the bus, so the check in the lambda comes before `this` is used.
  std::weak_ptr<const char> life = _life;
  return engine::Subscription([this, life, type, listener] {
    if (life.lock()) Unregister(type, listener);
  });
}

void NoticeDispatcher::Unregister(int type, const NoticeDataListener& listener) {
  if (!listener) return;
  auto it = _dict.find(type);
  if (it == _dict.end()) return;
  auto& list = it->second;
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const Entry& e) { return e.listener == listener; });
  if (found != list.end()) {
    *found->registered = false;
    list.erase(found);
  }
  // Dropping an emptied id lets the next Notify return at its lookup.
  if (list.empty()) _dict.erase(it);
}

void NoticeDispatcher::Notify(int type, int tag, const std::any& data) {
  if (_observer) _observer(type, tag);
  auto it = _dict.find(type);
  if (it == _dict.end()) return;
  // One reusable copy per nesting depth, so posting a notice allocates only the first time.
  if (_snapshots.size() <= _depth) _snapshots.resize(_depth + 1);
  // The outermost notice uses slot 0; one posted by a listener runs at depth 1 and fills slot 1.
  std::vector<Entry>& copy = _snapshots[_depth];
  copy.assign(it->second.begin(), it->second.end());
  ++_depth;
  // Runs on a listener's exception too, so the depth always falls back and the slot releases its
  // entries.
  struct Leave {
    std::size_t& depth;
    std::vector<Entry>& copy;
    ~Leave() {
      copy.clear();
      --depth;
    }
  } leave{_depth, copy};
  for (std::size_t i = 0; i < copy.size(); ++i)
    if (*copy[i].registered) copy[i].listener(tag, data);
}

std::size_t NoticeDispatcher::ListenerCount(int type) const {
  auto it = _dict.find(type);
  return it == _dict.end() ? 0 : it->second.size();
}

}  // namespace game
