#pragma once
/// The JSON-lines trace of a headless run: one object a line, each with "t" (game milliseconds)
/// and one naming member ("notice", "record", ...), so whole-game behaviour can be checked from
/// outside the process.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Scene;
class KeyValueStore;
}  // namespace engine

namespace game {

class HeadlessTrace {
 public:
  /// Opens `path` for writing; false (and logged) when it cannot be.
  bool Open(const std::string& path);
  /// Hands every line (without its line end) to `sink` instead of a file: a browser page's
  /// trace events.
  void OpenSink(std::function<void(const std::string& line)> sink);
  /// Starts writing a line for every notice posted (NoticeDispatcher's observer).
  void WatchNotices(const engine::Scene& scene);
  /// Writes one line: `line` gets "t" set to the scene's game time in whole milliseconds. Text
  /// that is not UTF-8 is written with U+FFFD in place of the bytes that are not.
  void Write(nlohmann::json line);
  /// The closing line: every key of the store with its value.
  void WriteRecord(const engine::KeyValueStore& store);
  /// Flushes and closes.
  void Close();
  ~HeadlessTrace() { Close(); }

  /// The trace of the running program, or null when no trace was asked for.
  static HeadlessTrace* Current();

 private:
  std::FILE* _file = nullptr;
  std::function<void(const std::string&)> _sink;
  const engine::Scene* _scene = nullptr;
};

}  // namespace game
