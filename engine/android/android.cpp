/*
 * Carries calls out to a replaceable backend and brings text answers back into a scene. Calls run
 * directly on the caller's thread, while answers wait in a mutex-guarded queue that a system added
 * to the scene empties each frame. An exception from the backend becomes a logged false.
 * readObject stands apart from this path and screens a text before parsing it.
 */
#include "engine/android/android.h"

#include <algorithm>
#include <any>
#include <exception>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine::android {
namespace {

// Enough of an outside text to recognise it in a log line.
std::string_view preview(std::string_view text) {
  return text.substr(0, 80);
}

// How deeply arrays and objects nest in `text`, brackets inside strings aside.
int nesting(std::string_view text) {
  // Tracks open brackets and keeps the peak: [{"a":"[["}] gives 2. Unmatched closers take the
  // depth below zero; rejecting such malformed text is left to the parser.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

class SilentBackend : public Backend {
 public:
  bool callStatic(std::string_view, std::string_view, std::span<const std::string>) override {
    return true;
  }
  std::string_view name() const override { return "silent"; }
};

}  // namespace

bool MessageQueue::post(Message message) {
  if (message.text.size() > kMaxText) {
    log::warn("android: dropped a message for {}.{} of {} bytes (at most {})", message.object,
              message.method, message.text.size(), kMaxText);
    return false;
  }
  std::lock_guard lock(_mutex);
  // A full queue refuses the newcomer and keeps the messages already waiting.
  if (_waiting.size() >= kMaxWaiting) {
    log::warn("android: dropped a message for {}.{}: {} are already waiting", message.object,
              message.method, kMaxWaiting);
    return false;
  }
  _waiting.push_back(std::move(message));
  return true;
}

std::size_t MessageQueue::deliver(Scene& scene) {
  std::deque<Message> now;
  {
    std::lock_guard lock(_mutex);
    // Taking the whole batch under the lock and delivering after its release lets a handler post
    // again without deadlocking on the non-recursive mutex; what it posts waits for the next
    // deliver.
    now.swap(_waiting);
  }
  std::size_t delivered = 0;
  for (const Message& message : now) {
    Object* target = scene.find(message.object);
    if (!target) {
      log::warn("android: no active object '{}' for the message {}; dropped", message.object,
                message.method);
      continue;
    }
    // The argument holds a std::string copy of the text, so a receiver has to any_cast to exactly
    // that type.
    if (!target->sendMessage(message.method, std::any(message.text))) {
      log::warn("android: '{}' has no method {}; message dropped", message.object, message.method);
      continue;
    }
    ++delivered;
  }
  return delivered;
}

std::size_t MessageQueue::size() const {
  std::lock_guard lock(_mutex);
  return _waiting.size();
}

std::unique_ptr<Backend> makeSilentBackend() {
  return std::make_unique<SilentBackend>();
}

Bridge::Bridge(std::unique_ptr<Backend> backend) : _backend(std::move(backend)) {
  // Keeps _backend non-null, which callStatic and backend() rely on when they dereference it;
  // setBackend holds to the same rule.
  if (!_backend) _backend = makeSilentBackend();
}

void Bridge::setBackend(std::unique_ptr<Backend> backend) {
  _backend = backend ? std::move(backend) : makeSilentBackend();
}

bool Bridge::callStatic(std::string_view className, std::string_view method,
                        std::span<const std::string> args) {
  try {
    return _backend->callStatic(className, method, args);
  } catch (const std::exception& e) {
    log::error("android: {}.{} failed on the {} side: {}", className, method, _backend->name(),
               e.what());
  } catch (...) {
    log::error("android: {}.{} failed on the {} side", className, method, _backend->name());
  }
  // Reached only after an exception; a false from the backend itself is returned above without
  // logging here.
  return false;
}

void Bridge::attach(Scene& scene) {
  // The system holds the queue weakly, so it does nothing once the last owner is gone; lock()
  // keeps the queue alive during a delivery.
  std::weak_ptr<MessageQueue> queue = _messages;
  scene.addSystem(Phase::Input, [queue, &scene](float) {
    if (auto live = queue.lock()) live->deliver(scene);
  });
}

std::optional<nlohmann::json> readObject(std::string_view text, std::string_view what) {
  if (text.size() > MessageQueue::kMaxText) {
    log::warn("{}: ignored a text of {} bytes (at most {})", what, text.size(),
              MessageQueue::kMaxText);
    return std::nullopt;
  }
  // Checked before parsing, so no tree is built for a text that is too deep: eight levels pass,
  // nine do not.
  if (nesting(text) > kMaxDepth) {
    log::warn("{}: ignored a text nested deeper than {}: '{}'", what, kMaxDepth, preview(text));
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error yields a discarded value, tested below.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    log::warn("{}: ignored a text that is not a JSON object: '{}'", what, preview(text));
    return std::nullopt;
  }
  return parsed;
}

}  // namespace engine::android
