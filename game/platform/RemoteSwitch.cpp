/*
 * Fetches the switch text without blocking: Get starts the request, suspends until it has ended
 * and hands it to TakeAnswer, which judges the answer. getText is written only after both the
 * success and plain-text checks pass.
 */
#include "game/platform/RemoteSwitch.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/net/http.h"
#include "game/core/Logger.h"
#include "game/player/PlayerInfoManager.h"

#ifndef VELTRAP_REMOTE_SWITCH_URL
#define VELTRAP_REMOTE_SWITCH_URL ""
#endif

namespace game {
namespace {

// Tabs and line ends are what a text file served as-is may carry; other control characters
// mean the answer is not the switch text.
bool PlainText(const std::string& text) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and so as below
  // 0x20 where char is signed. An empty text passes.
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f;
  });
}

}  // namespace

const char* const RemoteSwitch::BUILT_ENDPOINT = VELTRAP_REMOTE_SWITCH_URL;
std::string RemoteSwitch::endpoint = RemoteSwitch::BUILT_ENDPOINT;

engine::net::HttpLimits RemoteSwitch::Limits() {
  engine::net::HttpLimits limits;
  limits.maxBodyBytes = MAX_TEXT;
  return limits;
}

// The address is taken by value because the sequence outlives the call that starts it, and a
// reference could dangle across the wait.
engine::Sequence Get(std::string url) {
  if (url.empty()) {
    Logger::Log("--- Get: no remote switch address is set; nothing fetched, shooting allowed");
    co_return;
  }
  const auto request = engine::net::httpGet(url, RemoteSwitch::Limits());
  co_await engine::waitFor(request);
  TakeAnswer(*request);
}

// Success is checked before the body, so an error page never becomes the switch text. A successful
// empty body is stored and clears any earlier text.
void TakeAnswer(const engine::net::HttpRequest& request) {
  const std::string& url = request.url();
  if (!request.succeeded()) {
    Logger::LogError("--- Get {}: {}; shooting stays allowed", url, request.error());
    return;
  }
  if (!PlainText(request.body())) {
    Logger::LogWarning(
        "--- Get {}: ignored an answer with control characters; shooting stays allowed", url);
    return;
  }
  PlayerInfoManager::GetInstance().getText = request.body();
  Logger::Log("--- Get {}: \"{}\"", url, request.body());
}

}  // namespace game
