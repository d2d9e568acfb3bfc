/*
 * Carries bridge calls out to the page as DOM events and the page's replies back into the bridge's
 * message queue. A call is turned into JSON, dispatched, and then handed to the answerer if there
 * is one, whose result is returned. Replies enter through an exported C function that has no
 * backend to call on, so it finds the queue through a weak pointer that the newest backend sets.
 */
#include "engine/android/web_backend.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/log/log.h"

extern "C" {
// engine/android/web_backend.js
int veltrap_bridge_host();
void veltrap_bridge_listen();
void veltrap_bridge_dispatch(const char* type, const char* detailJson);
}

namespace engine::android {
namespace {

// The queue the page's answers go to: the latest web backend's, while it lives.
std::weak_ptr<MessageQueue>& pageAnswers() {
  static std::weak_ptr<MessageQueue> queue;
  return queue;
}

class WebBackend final : public Backend {
 public:
  WebBackend(std::shared_ptr<MessageQueue> answers, std::unique_ptr<Backend> answerer)
      : _answers(std::move(answers)), _answerer(std::move(answerer)) {
    pageAnswers() = _answers;
    veltrap_bridge_listen();
  }
  ~WebBackend() override {
    // A newer backend may have put its own queue here already; clearing it then would cut that one
    // off from the page.
    if (pageAnswers().lock() == _answers) pageAnswers().reset();
  }

  bool callStatic(std::string_view className, std::string_view method,
                  std::span<const std::string> args) override {
    nlohmann::json detail;
    const bool event = method == "SendEvent" && args.size() == 2;
    if (event) {
      // Exceptions are off, so text that is no JSON shows up as a discarded value: {"a":1} goes
      // out as an object, level 3 as a string.
      nlohmann::json params = nlohmann::json::parse(args[1], nullptr, false);
      if (params.is_discarded()) params = args[1];
      detail = {{"name", args[0]}, {"params", std::move(params)}};
    } else {
      detail = {{"call", method}, {"args", args}};
    }
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw here.
    const std::string text = detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    veltrap_bridge_dispatch(event ? "veltrap:event" : "veltrap:advert", text.c_str());
    return _answerer ? _answerer->callStatic(className, method, args) : true;
  }
  std::string_view name() const override { return _answerer ? "page and desktop" : "page"; }

 private:
  std::shared_ptr<MessageQueue> _answers;
  std::unique_ptr<Backend> _answerer;
};

}  // namespace

bool hostPageAnswers() {
  return veltrap_bridge_host() != 0;
}

std::unique_ptr<Backend> makeWebBackend(std::shared_ptr<MessageQueue> answers,
                                        std::unique_ptr<Backend> answerer) {
  return std::make_unique<WebBackend>(std::move(answers), std::move(answerer));
}

}  // namespace engine::android

// The page's window.veltrap.sendMessage lands here, on the main thread between frames.
extern "C" EMSCRIPTEN_KEEPALIVE int veltrap_bridge_answer(const char* object, const char* method,
                                                          const char* text) {
  const auto queue = engine::android::pageAnswers().lock();
  if (!queue) {
    engine::log::warn("android: a page's message for {}.{} came with no bridge to take it", object,
                      method);
    return 0;
  }
  return queue->post({object, method, text}) ? 1 : 0;
}
