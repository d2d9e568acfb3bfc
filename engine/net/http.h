#pragma once
/// One HTTP GET that does not hold up the frame loop. The transfer moves on a little, without
/// blocking, each time it is asked whether it is done, so a timed sequence waits for it with
/// waitFor like any other request:
///
///   auto request = engine::net::httpGet("https://example.org/switch.txt");
///   co_await engine::waitFor(request);
///   if (request->succeeded()) use(request->body());
///   else engine::log::warn("switch: {}", request->error());
///
/// Only http and https (redirects too, at most a few), with time-outs, a cap on the body and
/// the system's TLS certificate checks.

#include <cstddef>
#include <memory>
#include <string>

namespace engine::net {

struct HttpLimits {
  /// Milliseconds to wait for the connection (name lookup included).
  long connectTimeoutMs = 5000;
  /// Milliseconds the whole transfer may take.
  long timeoutMs = 10000;
  /// Bytes of body kept; a longer body fails the request.
  std::size_t maxBodyBytes = 64 * 1024;
  /// Redirects followed.
  long maxRedirects = 3;
};

class HttpRequest {
 public:
  /// Starts the GET; a URL that is not http or https fails at once.
  HttpRequest(std::string url, const HttpLimits& limits);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  /// Whether the request has ended, either way; moves the transfer on (without blocking) when it
  /// has not, so asking once a frame is what keeps it going.
  bool isDone();
  /// Ended with a 2xx status and the whole body.
  bool succeeded() const { return _done && _error.empty(); }
  /// The final HTTP status; 0 when none came.
  long status() const { return _status; }
  /// The body received (also of a failed request, as far as it came).
  const std::string& body() const { return _body; }
  /// Why it failed ("" while running or after success): a transfer error, or "HTTP status N".
  const std::string& error() const { return _error; }
  const std::string& url() const { return _url; }

 private:
  struct Transfer;
  void advance();
  void finish(std::string error);
  static std::size_t receive(char* data, std::size_t size, std::size_t count, void* self);

  std::string _url;
  HttpLimits _limits;
  std::unique_ptr<Transfer> _transfer;
  std::string _body;
  std::string _error;
  long _status = 0;
  bool _done = false;
  bool _tooLong = false;
};

/// Starts a GET of `url`.
std::shared_ptr<HttpRequest> httpGet(std::string url, const HttpLimits& limits = {});

/// Blocks until every request started by httpGet and still held by someone has ended, or
/// `wallMilliseconds` of real time have passed; whether they all ended. For headless runs, whose
/// game time runs far ahead of any network: a run that settles at a fixed game time sees the
/// answers at that time, however slow the network is.
bool settleAll(long wallMilliseconds);

}  // namespace engine::net
