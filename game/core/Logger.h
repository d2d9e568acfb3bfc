#pragma once
/// The game's debug log: three severities behind one switch.

#include <fmt/format.h>

#include <string_view>

namespace engine {
class Object;
}

namespace game {

class Logger {
 public:
  /// On from the start of the process; nothing in the game turns it off.
  static inline bool IsLog = true;

  static void Log(std::string_view message);
  static void Log(std::string_view message, const engine::Object* context);
  static void LogWarning(std::string_view message);
  static void LogWarning(std::string_view message, const engine::Object* context);
  static void LogError(std::string_view message);
  static void LogError(std::string_view message, const engine::Object* context);
  template <class... A>
  static void LogFormat(fmt::format_string<A...> format, A&&... args) {
    if (IsLog) Log(fmt::format(format, std::forward<A>(args)...));
  }
};

}  // namespace game
