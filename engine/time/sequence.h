#pragma once
/// Timed sequences: C++20 coroutines that wait game seconds, one frame, the end of the frame, or a
/// condition (an asynchronous load being done). A sequence is hosted by a behaviour
/// (Behaviour::startSequence), runs at once up to its first wait, and is dropped, locals and all,
/// when its host is destroyed.
///
///   engine::Sequence blink(Object* lamp) {
///     co_await engine::waitSeconds(0.5f);
///     lamp->setActive(false);
///   }
///
/// Pass what a sequence needs as parameters (they are copied into the coroutine), never as lambda
/// captures of a coroutine lambda.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
// LLVM's libc++ 13 (the browser build's) has the coroutine library only under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif

namespace engine {

/// What a suspended sequence waits for. No wait but the end of the frame is over in the frame it
/// began in: a loop on waitSeconds(0) runs once per frame, and a sequence started early in a
/// frame does not resume in that frame's sequence pass.
struct SequenceWait {
  enum class Kind { None, Seconds, NextFrame, EndOfFrame, Until };
  Kind kind = Kind::None;
  /// Seconds to wait, from the game time at which the wait began.
  float seconds = 0.0f;
  /// Game time (seconds) at which a Seconds wait is over; set by the scheduler.
  double deadline = 0.0;
  /// Frame counter value when the wait began; set by the scheduler.
  std::uint64_t frame = 0;
  std::function<bool()> condition;
};

/// The coroutine type of a timed sequence.
class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    Sequence get_return_object() {
      return Sequence{coro::coroutine_handle<promise_type>::from_promise(*this)};
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence(Sequence&& other) noexcept : _handle(other._handle) { other._handle = {}; }
  Sequence& operator=(Sequence&&) = delete;
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (_handle) _handle.destroy();
  }

  /// Hands the coroutine over to a scheduler.
  Handle release() {
    Handle h = _handle;
    _handle = {};
    return h;
  }

 private:
  explicit Sequence(Handle handle) : _handle(handle) {}
  Handle _handle;
};

namespace detail {
struct WaitAwaiter {
  SequenceWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle handle) { handle.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time: resumes in the first later frame whose clock has reached the game
/// time the wait began at plus `seconds`.
inline detail::WaitAwaiter waitSeconds(float seconds) {
  SequenceWait w;
  w.kind = SequenceWait::Kind::Seconds;
  w.seconds = seconds;
  return {std::move(w)};
}
/// Waits one frame: resumes in the next frame's sequence pass.
inline detail::WaitAwaiter nextFrame() {
  SequenceWait w;
  w.kind = SequenceWait::Kind::NextFrame;
  return {std::move(w)};
}
/// Waits for the end of the current frame, after the render systems; from inside the end-of-frame
/// pass, for the end of the next frame.
inline detail::WaitAwaiter endOfFrame() {
  SequenceWait w;
  w.kind = SequenceWait::Kind::EndOfFrame;
  return {std::move(w)};
}
/// Waits until `condition` answers true; asked once per frame, first in the next frame.
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
  SequenceWait w;
  w.kind = SequenceWait::Kind::Until;
  w.condition = std::move(condition);
  return {std::move(w)};
}
/// Waits until an asynchronous request (anything with `bool isDone() const`) is done.
template <class Request>
detail::WaitAwaiter waitFor(std::shared_ptr<Request> request) {
  return waitUntil([request] { return !request || request->isDone(); });
}

/// Runs the sequences of one scene. Sequences resume in the order they were started.
class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  /// Starts `sequence`: runs it now up to its first wait. `host` expiring (an empty one counts as
  /// expired) drops it, locals and all, in the next pass. `now` in game seconds.
  void start(Sequence sequence, std::weak_ptr<const char> host, double now, std::uint64_t frame);
  /// The sequence pass of a frame: resumes every sequence whose wait is over.
  void resumeFrame(double now, std::uint64_t frame);
  /// The end-of-frame pass: resumes the sequences waiting for it.
  void resumeEndOfFrame(double now, std::uint64_t frame);
  /// Sequences still running.
  std::size_t count() const;
  /// Drops every sequence at once.
  void clear();

 private:
  struct Entry {
    Sequence::Handle handle;
    std::weak_ptr<const char> host;
  };
  void settle(Entry& entry, double now, std::uint64_t frame);
  bool ready(const Entry& entry, double now, std::uint64_t frame, bool endOfFrame) const;
  void pass(double now, std::uint64_t frame, bool endOfFrame);

  std::vector<Entry> _entries;
  std::vector<Entry> _started;
  bool _passing = false;
};

}  // namespace engine
