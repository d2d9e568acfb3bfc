// The browser's HttpRequest: the page's fetch (engine/net/http_fetch.js) moves the transfer on
// between frames; asking whether it is done only reads where it stands.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/log/log.h"
#include "engine/net/http.h"

extern "C" {
int veltrap_fetch_start(const char* url, int timeoutMs, int answerMs, int maxBytes);
int veltrap_fetch_done(int id);
int veltrap_fetch_status(int id);
int veltrap_fetch_body_size(int id);
void veltrap_fetch_copy_body(int id, char* into);
int veltrap_fetch_error_size(int id);
void veltrap_fetch_copy_error(int id, char* into, int size);
void veltrap_fetch_forget(int id);
}

namespace engine::net {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

int clampedInt(long value) {
  return static_cast<int>(std::clamp(value, 1L, 0x7fffffffL));
}

}  // namespace

struct HttpRequest::Transfer {
  int id = 0;
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // A request let go of before it ended is aborted.
  ~Transfer() { veltrap_fetch_forget(id); }
};

HttpRequest::HttpRequest(std::string url, const HttpLimits& limits)
    : _url(std::move(url)), _limits(limits) {
  if (!startsWithNoCase(_url, "http://") && !startsWithNoCase(_url, "https://")) {
    finish("refused: only http and https addresses are fetched");
    return;
  }
  _transfer = std::make_unique<Transfer>();
  _transfer->id = veltrap_fetch_start(
      _url.c_str(), clampedInt(_limits.timeoutMs), clampedInt(_limits.connectTimeoutMs),
      static_cast<int>(std::min<std::size_t>(_limits.maxBodyBytes, 0x7fffffff)));
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::isDone() {
  advance();
  return _done;
}

void HttpRequest::advance() {
  if (_done || !_transfer) return;
  const int id = _transfer->id;
  if (!veltrap_fetch_done(id)) return;
  _status = veltrap_fetch_status(id);
  _body.resize(static_cast<std::size_t>(veltrap_fetch_body_size(id)));
  if (!_body.empty()) veltrap_fetch_copy_body(id, _body.data());
  std::string error(static_cast<std::size_t>(veltrap_fetch_error_size(id)), '\0');
  if (!error.empty())
    veltrap_fetch_copy_error(id, error.data(), static_cast<int>(error.size()) + 1);
  finish(std::move(error));
}

void HttpRequest::finish(std::string error) {
  _error = std::move(error);
  _done = true;
  _transfer.reset();
}

std::shared_ptr<HttpRequest> httpGet(std::string url, const HttpLimits& limits) {
  return std::make_shared<HttpRequest>(std::move(url), limits);
}

// A page's main thread cannot wait: its fetches move on only once the frame has returned to the
// browser. Settling is then a no-op that says so; answers arrive in whatever frame they come.
bool settleAll(long) {
  log::info(
      "net: a browser page does not wait for its requests; they end when the browser has them");
  return true;
}

}  // namespace engine::net
