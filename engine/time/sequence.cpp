/*
 * Resumes suspended coroutines from a list in two passes a frame, one for end-of-frame waits and
 * one for the rest. A coroutine leaves its wait in its promise as it suspends; settle then stamps
 * it with the time and frame that ready compares later. The scheduler owns the handles it takes
 * and destroys them on completion, host expiry or clear.
 */
#include "engine/time/sequence.h"

#include <exception>

#include "engine/log/log.h"

namespace engine {

// Logs and swallows the exception, so the coroutine reaches its final suspend and start or pass
// destroys it as a finished one.
void Sequence::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& failure) {
    log::error("a timed sequence failed: {}", failure.what());
  } catch (...) {
    log::error("a timed sequence failed");
  }
}

Scheduler::~Scheduler() {
  clear();
}

void Scheduler::clear() {
  for (auto& e : _entries) e.handle.destroy();
  for (auto& e : _started) e.handle.destroy();
  _entries.clear();
  _started.clear();
}

std::size_t Scheduler::count() const {
  return _entries.size() + _started.size();
}

void Scheduler::settle(Entry& entry, double now, std::uint64_t frame) {
  SequenceWait& w = entry.handle.promise().wait;
  // Counted from the call that saw the wait begin, not from the last deadline: with 0.2 s frames,
  // a 0.5 s wait begun at 0 resumes at 0.6, and a following one is due at 1.1.
  w.deadline = now + static_cast<double>(w.seconds);
  w.frame = frame;
}

void Scheduler::start(Sequence sequence, std::weak_ptr<const char> host, double now,
                      std::uint64_t frame) {
  Entry entry{sequence.release(), std::move(host)};
  if (!entry.handle) return;
  entry.handle.resume();
  if (entry.handle.done()) {
    entry.handle.destroy();
    return;
  }
  settle(entry, now, frame);
  (_passing ? _started : _entries).push_back(std::move(entry));
}

bool Scheduler::ready(const Entry& entry, double now, std::uint64_t frame, bool endOfFrame) const {
  const SequenceWait& w = entry.handle.promise().wait;
  if (w.kind == SequenceWait::Kind::EndOfFrame) return endOfFrame;
  if (endOfFrame || frame <= w.frame) return false;
  switch (w.kind) {
    case SequenceWait::Kind::Seconds:
      // Game time in float seconds drifts by a few ulps over a run; a deadline that is within a
      // microsecond counts as reached so "wait 0.5 s" does not slip a whole frame.
      return now + 1e-6 >= w.deadline;
    case SequenceWait::Kind::Until:
      return !w.condition || w.condition();
    case SequenceWait::Kind::None:
    case SequenceWait::Kind::NextFrame:
    case SequenceWait::Kind::EndOfFrame:
      return true;
  }
  return false;
}

// Sequences started by a resumed coroutine gather in _started, so _entries does not grow under the
// loop and newcomers wait for a later pass.
void Scheduler::pass(double now, std::uint64_t frame, bool endOfFrame) {
  _passing = true;
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    Entry& e = _entries[i];
    if (!e.handle) continue;
    if (e.host.expired()) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    if (!ready(e, now, frame, endOfFrame)) continue;
    Sequence::Handle h = e.handle;
    // Reset before resuming, so the finished wait's condition is dropped and cannot be mistaken
    // for a new one.
    h.promise().wait = SequenceWait{};
    h.resume();
    if (h.done()) {
      h.destroy();
      _entries[i].handle = {};
    } else {
      settle(_entries[i], now, frame);
    }
  }
  _passing = false;
  std::erase_if(_entries, [](const Entry& e) { return !e.handle; });
  for (auto& e : _started) _entries.push_back(std::move(e));
  _started.clear();
}

void Scheduler::resumeFrame(double now, std::uint64_t frame) {
  pass(now, frame, false);
}
void Scheduler::resumeEndOfFrame(double now, std::uint64_t frame) {
  pass(now, frame, true);
}

}  // namespace engine
