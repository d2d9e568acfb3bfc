/*
 * Runs an HTTP GET through libcurl's non-blocking multi interface, one multi handle per request.
 * The constructor checks the scheme, obtains the function table from curl(), sets the options and
 * makes the first push; later pushes come from isDone(). Each push goes through advance(), during
 * which libcurl hands body bytes to receive(), and the end of the transfer is turned into an error
 * text for finish(). finish() frees the handles, so nothing may touch the transfer after it.
 * httpGet also keeps a weak list of requests, which settleAll polls; nothing here locks, so calls
 * belong on one thread.
 */
#include "engine/net/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#ifdef VELTRAP_CURL_ON_DEMAND
#include "engine/shared_library/shared_library.h"
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/log/log.h"

namespace engine::net {
namespace {

// The libcurl functions the requests use.
struct Curl {
  CURLcode (*globalInit)(long flags);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*easyStrerror)(CURLcode);
  void (*easyCleanup)(CURL*);
  CURLM* (*multiInit)();
  CURLMcode (*multiAddHandle)(CURLM*, CURL*);
  CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
  CURLMcode (*multiPerform)(CURLM*, int*);
  CURLMsg* (*multiInfoRead)(CURLM*, int*);
  const char* (*multiStrerror)(CURLMcode);
  CURLMcode (*multiCleanup)(CURLM*);
};

#ifdef VELTRAP_CURL_ON_DEMAND
// On a Linux desktop libcurl, with the thirty libraries it needs (TLS, Kerberos, LDAP, ...), is
// loaded by the first request rather than at start: most runs make none (the remote switch's
// address is empty unless set), and each library loaded at start makes the start longer, and
// every symbol the GL driver looks up when it loads.
bool load(Curl& c, std::string& why) {
  SharedLibrary library;
  if (!library.open("libcurl.so.4", why)) return false;
  library.get(c.globalInit, "curl_global_init", why);
  library.get(c.easyInit, "curl_easy_init", why);
  library.get(c.easySetopt, "curl_easy_setopt", why);
  library.get(c.easyGetinfo, "curl_easy_getinfo", why);
  library.get(c.easyStrerror, "curl_easy_strerror", why);
  library.get(c.easyCleanup, "curl_easy_cleanup", why);
  library.get(c.multiInit, "curl_multi_init", why);
  library.get(c.multiAddHandle, "curl_multi_add_handle", why);
  library.get(c.multiRemoveHandle, "curl_multi_remove_handle", why);
  library.get(c.multiPerform, "curl_multi_perform", why);
  library.get(c.multiInfoRead, "curl_multi_info_read", why);
  library.get(c.multiStrerror, "curl_multi_strerror", why);
  library.get(c.multiCleanup, "curl_multi_cleanup", why);
  // Results of the single lookups are not looked at; success is judged by `why` still being empty,
  // so the caller must pass it in empty.
  return why.empty();
}
#else
bool load(Curl& c, std::string&) {
  // Filled by position, so the order must match the fields of Curl. Swapping multiAddHandle and
  // multiRemoveHandle would still compile, as their types are the same.
  c = Curl{&curl_global_init,   &curl_easy_init,        &curl_easy_setopt,
           &curl_easy_getinfo,  &curl_easy_strerror,    &curl_easy_cleanup,
           &curl_multi_init,    &curl_multi_add_handle, &curl_multi_remove_handle,
           &curl_multi_perform, &curl_multi_info_read,  &curl_multi_strerror,
           &curl_multi_cleanup};
  return true;
}
#endif

// libcurl, loaded and set up once; null (the reason logged) when it cannot be.
const Curl* curl() {
  // A function-local static runs its initialiser once, so a failure is remembered too and later
  // requests do not try again.
  static const std::optional<Curl> ready = []() -> std::optional<Curl> {
    Curl c{};
    std::string why;
    if (!load(c, why)) {
      log::error("net: libcurl cannot be loaded ({})", why);
      return std::nullopt;
    }
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return c;
  }();
  return ready ? &*ready : nullptr;
}

// URL schemes are case-insensitive: "HTTP://" is "http://".
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  // The length test comes first because std::equal reads as many characters of `text` as `prefix`
  // has.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, which a plain char above 127
           // can be.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

struct HttpRequest::Transfer {
  explicit Transfer(const Curl& library) : api(library) {}
  const Curl& api;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  // Set once the easy handle is in the multi handle, so that a transfer given up earlier is not
  // removed from where it never was.
  bool added = false;
  // libcurl writes here while the transfer runs, so the buffer has to live as long as the easy
  // handle and stay at one address.
  char errorText[CURL_ERROR_SIZE] = {};

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    // libcurl's order for taking down: detach the easy handle, free it, then free the multi
    // handle.
    if (added) api.multiRemoveHandle(multi, easy);
    if (easy) api.easyCleanup(easy);
    if (multi) api.multiCleanup(multi);
  }
};

HttpRequest::HttpRequest(std::string url, const HttpLimits& limits)
    : _url(std::move(url)), _limits(limits) {
  // Tested before curl() so that a refused address does not load the library.
  if (!startsWithNoCase(_url, "http://") && !startsWithNoCase(_url, "https://")) {
    finish("refused: only http and https addresses are fetched");
    return;
  }
  const Curl* api = curl();
  if (!api) {
    finish("libcurl could not be initialised");
    return;
  }
  _transfer = std::make_unique<Transfer>(*api);
  Transfer& t = *_transfer;
  t.easy = api->easyInit();
  t.multi = api->multiInit();
  if (!t.easy || !t.multi) {
    finish("libcurl could not make a transfer");
    return;
  }
  bool set = true;
  auto option = [&](CURLoption what, auto value) {
    // After one refusal the remaining options are skipped. `value` keeps its exact type because
    // easySetopt is variadic and converts nothing: number options need a long (hence 1L) or a
    // curl_off_t.
    set = set && api->easySetopt(t.easy, what, value) == CURLE_OK;
  };
  option(CURLOPT_URL, _url.c_str());
  option(CURLOPT_PROTOCOLS_STR, "http,https");
  // The scheme test above sees only the first address; this holds redirects to the same two
  // schemes.
  option(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  option(CURLOPT_FOLLOWLOCATION, 1L);
  option(CURLOPT_MAXREDIRS, _limits.maxRedirects);
  option(CURLOPT_CONNECTTIMEOUT_MS, _limits.connectTimeoutMs);
  option(CURLOPT_TIMEOUT_MS, _limits.timeoutMs);
  // A body of announced length is refused before it comes; one of unannounced length is cut
  // off in receive().
  option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_limits.maxBodyBytes));
  // Keeps libcurl from using signals, which would affect the whole process.
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_USERAGENT, "veltrap");
  option(CURLOPT_ERRORBUFFER, t.errorText);
  option(CURLOPT_WRITEFUNCTION, &HttpRequest::receive);
  option(CURLOPT_WRITEDATA, static_cast<void*>(this));
  if (!set) {
    finish("libcurl refused an option of the transfer");
    return;
  }
  if (api->multiAddHandle(t.multi, t.easy) != CURLM_OK) {
    finish("libcurl could not start the transfer");
    return;
  }
  // Must precede advance(), which may already finish the request and destroy `t`.
  t.added = true;
  advance();
}

// Defined here because unique_ptr can delete Transfer only where that type is complete. Dropping a
// running request abandons its transfer.
HttpRequest::~HttpRequest() = default;

bool HttpRequest::isDone() {
  advance();
  return _done;
}

std::size_t HttpRequest::receive(char* data, std::size_t size, std::size_t count, void* self) {
  auto& request = *static_cast<HttpRequest*>(self);
  const std::size_t bytes = size * count;
  // Subtracting cannot wrap, since the body never passes the cap, whereas adding could overflow.
  // With a cap of 65536 and 60000 bytes held, a chunk of 5536 fits; one of 5537 is dropped whole.
  if (bytes > request._limits.maxBodyBytes - request._body.size()) {
    // Only noted here: finish() would free the handle that libcurl is still running this callback
    // for.
    request._tooLong = true;
    return 0;  // anything but `bytes` ends the transfer with a write error
  }
  request._body.append(data, bytes);
  return bytes;
}

void HttpRequest::advance() {
  if (_done || !_transfer) return;
  Transfer& t = *_transfer;
  int running = 0;
  if (const CURLMcode code = t.api.multiPerform(t.multi, &running); code != CURLM_OK) {
    finish(t.api.multiStrerror(code));
    return;
  }
  int queued = 0;
  while (CURLMsg* message = t.api.multiInfoRead(t.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    // Read before finish() frees the easy handle.
    t.api.easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &_status);
    const bool tooLong = _tooLong || result == CURLE_FILESIZE_EXCEEDED;
    // Status 0 means no response came, so the transfer's own error is reported instead. 204
    // passes, 304 and 404 do not; a 404 whose body then times out reports the time-out.
    const bool errorStatus = _status != 0 && (_status < 200 || _status > 299);
    // An error page too long to keep is still that error, not a long body.
    if (errorStatus && (result == CURLE_OK || tooLong))
      finish(fmt::format("HTTP status {}", _status));
    else if (tooLong)
      finish(fmt::format("the body is longer than {} bytes", _limits.maxBodyBytes));
    else if (result != CURLE_OK)
      finish(t.errorText[0] ? t.errorText : t.api.easyStrerror(result));
    else
      finish(errorStatus ? fmt::format("HTTP status {}", _status) : "");
    // finish() has destroyed the transfer, so the loop must not ask the multi handle again.
    return;
  }
}

// Taking the text by value matters: it may come from the transfer's errorText, which reset()
// destroys. An empty text marks success.
void HttpRequest::finish(std::string error) {
  _error = std::move(error);
  _done = true;
  _transfer.reset();
}

namespace {

// The requests httpGet has started; settleAll waits for those still held.
std::vector<std::weak_ptr<HttpRequest>>& started() {
  // Weak pointers, so that the list does not keep alive a request its caller has dropped.
  static std::vector<std::weak_ptr<HttpRequest>> requests;
  return requests;
}

}  // namespace

std::shared_ptr<HttpRequest> httpGet(std::string url, const HttpLimits& limits) {
  auto request = std::make_shared<HttpRequest>(std::move(url), limits);
  // Clears dropped requests on each call, so the list does not grow over a long run.
  std::erase_if(started(), [](const auto& r) { return r.expired(); });
  started().push_back(request);
  return request;
}

bool settleAll(long wallMilliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(wallMilliseconds);
  for (;;) {
    std::erase_if(started(), [](const auto& r) {
      const auto request = r.lock();
      // Asking isDone() is also what drives each transfer, so all pending requests advance in
      // every pass.
      return !request || request->isDone();
    });
    if (started().empty()) return true;
    // Checked after a pass, so even a wait of 0 polls each request once. Those unfinished stay
    // listed for a later call.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace engine::net
