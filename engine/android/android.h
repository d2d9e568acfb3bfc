#pragma once
/// The bridge to the Android side of the game: calls of static methods of a named Java class,
/// and text messages back, addressed to a scene object and a method by name.
///
///   engine::android::Bridge bridge(engine::android::makeSilentBackend());
///   bridge.attach(scene);                         // delivers the answers once a frame
///   bridge.callStatic("com.example.Ads", "ShowInterstitial", {});
///   // later, from any thread: the Android side answers
///   bridge.messages()->post({"SDKManager", "OnInterstitialEvent", R"({"eventName":"x"})"});
///
/// Answers may come on any thread; they wait in the queue and reach the scene on the main
/// thread, in the input phase of the next frame, through Object::sendMessage with the text as a
/// std::string argument. Texts from the Android side are outside input: the queue refuses
/// long ones, and readObject reads one only when it is a small, shallow JSON object.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace engine::android {

/// One answer from the Android side: `text` for the method `method` of the scene object named
/// `object`.
struct Message {
  std::string object;
  std::string method;
  std::string text;
};

/// Answers waiting for the main thread. Safe to post to from any thread.
class MessageQueue {
 public:
  /// Bytes of text a message may carry.
  static constexpr std::size_t kMaxText = 4096;
  /// Messages that may wait at once; the Android side has no reason to send more in a frame.
  static constexpr std::size_t kMaxWaiting = 64;

  /// Queues `message`; false, with a warning, when its text is too long or the queue is full.
  bool post(Message message);
  /// Hands every waiting message to the active object of its name in `scene`; one whose object
  /// or method is missing is dropped with a warning. Main thread only. Returns how many were
  /// delivered.
  std::size_t deliver(Scene& scene);
  /// Messages waiting.
  std::size_t size() const;

 private:
  mutable std::mutex _mutex;
  std::deque<Message> _waiting;
};

/// What answers the calls: the Android shell's Java classes, or something standing in for them.
class Backend {
 public:
  virtual ~Backend() = default;
  /// Calls the static method `method` of the Java class `className` (fully qualified, with
  /// dots) with `args`, which arrive as strings. False when the call failed, with an error
  /// logged that names it.
  virtual bool callStatic(std::string_view className, std::string_view method,
                          std::span<const std::string> args) = 0;
  /// For log lines.
  virtual std::string_view name() const = 0;
};

/// Takes every call and does nothing: for headless runs and tests.
std::unique_ptr<Backend> makeSilentBackend();

class Bridge {
 public:
  explicit Bridge(std::unique_ptr<Backend> backend);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  /// Answers the calls from now on.
  void setBackend(std::unique_ptr<Backend> backend);
  Backend& backend() const { return *_backend; }

  /// Makes one static call (see Backend::callStatic); an exception out of the backend counts as
  /// a failed call and is logged.
  bool callStatic(std::string_view className, std::string_view method,
                  std::span<const std::string> args);

  /// Where the Android side's answers wait; shared so that a backend (or a Java thread) can
  /// hold on to it.
  const std::shared_ptr<MessageQueue>& messages() const { return _messages; }

  /// Adds to `scene` the input-phase system that delivers the waiting answers each frame. It
  /// keeps working after the bridge is gone, as long as the queue lives.
  void attach(Scene& scene);

 private:
  std::unique_ptr<Backend> _backend;
  std::shared_ptr<MessageQueue> _messages = std::make_shared<MessageQueue>();
};

/// Nesting of arrays and objects readObject accepts.
constexpr int kMaxDepth = 8;

/// `text` as a JSON object: none, with a warning naming `what`, when it is longer than
/// MessageQueue::kMaxText, nested deeper than kMaxDepth, not JSON, or not an object.
std::optional<nlohmann::json> readObject(std::string_view text, std::string_view what);

}  // namespace engine::android
