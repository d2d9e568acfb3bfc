// The remote switch's answer. An input is the whole answer of the switch's server (status line,
// headers, body, as the bytes come); a server on a local port gives it, the switch fetches it
// with its own limits and keeps or refuses the text, and the gun's rule reads it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/net/http.h"
#include "game/platform/RemoteSwitch.h"
#include "game/player/PlayerInfoManager.h"

namespace {

// Answers each connection with the current input after reading the request, then closes it.
class Server {
 public:
  Server() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(_listener, 16) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    _port = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/switch"; }
  void answer(std::string bytes) {
    std::lock_guard lock(_mutex);
    _answer = std::move(bytes);
  }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept(_listener, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      std::string bytes;
      {
        std::lock_guard lock(_mutex);
        bytes = _answer;
      }
      for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t put = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      ::shutdown(client, SHUT_WR);
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    }
  }

  int _listener = -1;
  int _port = 0;
  std::mutex _mutex;
  std::string _answer;
};

Server& server() {
  static Server* const running = new Server;  // serves until the process ends
  return *running;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server().answer(std::string(reinterpret_cast<const char*>(data), size));
  engine::net::HttpLimits limits = game::RemoteSwitch::Limits();
  // A redirect named by the input would send the fuzzer off this machine.
  limits.maxRedirects = 0;
  const auto request = engine::net::httpGet(server().url(), limits);
  while (!request->isDone()) std::this_thread::yield();
  game::TakeAnswer(*request);
  game::PlayerInfoManager::GetInstance().textVersion();
  game::PlayerInfoManager::ResetInstance();
  return 0;
}
