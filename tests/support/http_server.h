#pragma once
/// A tiny HTTP/1.1 server on a free local port, for tests of the code that fetches. The path
/// decides the answer:
///
///   /switch            200, body "0"            /missing          404
///   /missing-long      404 with a 100 KiB page
///   /broken            500                      /redirect         302 to /switch
///   /redirect-to-ftp   302 to an ftp address    /silent           holds the line, says nothing
///   /big-unannounced   200, 100 KiB, no length  /big-announced    200, 100 KiB with its length
///   /text/<t>          200, body <t> with %XX decoded

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// One thread per connection.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _acceptor = std::thread([this] { Accept(); });
  }
  ~LocalHttpServer() {
    _stop = true;
    ::shutdown(_listener, SHUT_RDWR);
    ::close(_listener);
    _acceptor.join();
    std::lock_guard lock(_mutex);
    for (auto& t : _connections) t.join();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }
  int Port() const { return _port; }
  /// `part` with each %XX replaced by the byte it names.
  static std::string Decode(const std::string& part) {
    std::string text;
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '%' && i + 2 < part.size()) {
        text += static_cast<char>(std::strtol(part.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        text += part[i];
      }
    }
    return text;
  }

 private:
  void Accept() {
    while (!_stop) {
      const int client = ::accept(_listener, nullptr, nullptr);
      if (client < 0) return;
      std::lock_guard lock(_mutex);
      _connections.emplace_back([this, client] { Serve(client); });
    }
  }

  static void Send(int client, const std::string& text) {
    ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
  }

  void Serve(int client) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    const std::string big(100 * 1024, 'x');
    if (path.rfind("/text/", 0) == 0) {
      const std::string text = Decode(path.substr(6));
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) +
                       "\r\nConnection: close\r\n\r\n" + text);
    } else if (path == "/switch") {
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n0");
    } else if (path == "/missing") {
      Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
    } else if (path == "/missing-long") {
      Send(client, "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n" + big);
    } else if (path == "/broken") {
      Send(client, "HTTP/1.1 500 Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (path == "/redirect") {
      Send(client, "HTTP/1.1 302 Found\r\nLocation: /switch\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/redirect-to-ftp") {
      Send(client,
           "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/switch\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/big-unannounced") {
      Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
    } else if (path == "/big-announced") {
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) +
                       "\r\nConnection: close\r\n\r\n" + big);
    } else if (path == "/silent") {
      // Holds the connection without a word until the client gives up or the test ends.
      while (!_stop && ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(client);
  }

  int _listener = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _acceptor;
  std::mutex _mutex;
  std::vector<std::thread> _connections;
};

}  // namespace test_support
