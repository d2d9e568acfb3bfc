#include "engine/net/http.h"

#include <string>
#include <utility>

// The HTTP GET of a build that links no HTTP client: every request ends at once, failed, as one
// to an unreachable server would, so whatever waits for it goes on without the answer.

namespace engine::net {

struct HttpRequest::Transfer {};

HttpRequest::HttpRequest(std::string url, const HttpLimits& limits)
    : _url(std::move(url)), _limits(limits) {
  finish("this build has no HTTP client");
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::isDone() {
  return _done;
}

void HttpRequest::finish(std::string error) {
  _error = std::move(error);
  _done = true;
}

std::shared_ptr<HttpRequest> httpGet(std::string url, const HttpLimits& limits) {
  return std::make_shared<HttpRequest>(std::move(url), limits);
}

bool settleAll(long) {
  return true;
}

}  // namespace engine::net
