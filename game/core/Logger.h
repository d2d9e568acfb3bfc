#pragma once
/// The game's debug log: three severities behind one switch.

#include <fmt/format.h>

#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {
class Object;
}

namespace game {

class Logger {
  // One argument that is an object: the context form, not a format argument.
  template <class... A>
  static constexpr bool IsContext = sizeof...(A) == 1 &&
                                    (std::is_convertible_v<A, const engine::Object*> && ...);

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
    if (IsLog) Log(format, std::forward<A>(args)...);
  }

  /// Whether a line would be written now (the game's switch and the engine log's).
  static bool On();
  /// Formatted forms: the text is built only when the line is written. (A message with an object
  /// for context takes the plain forms above.)
  template <class... A>
  requires(sizeof...(A) > 0 && !IsContext<A...>) static void Log(fmt::format_string<A...> format,
                                                                 A&&... args) {
    if (On()) Log(std::string_view(fmt::format(format, std::forward<A>(args)...)));
  }
  template <class... A>
  requires(sizeof...(A) > 0 &&
           !IsContext<A...>) static void LogWarning(fmt::format_string<A...> format, A&&... args) {
    if (On()) LogWarning(std::string_view(fmt::format(format, std::forward<A>(args)...)));
  }
  template <class... A>
  requires(sizeof...(A) > 0 &&
           !IsContext<A...>) static void LogError(fmt::format_string<A...> format, A&&... args) {
    if (On()) LogError(std::string_view(fmt::format(format, std::forward<A>(args)...)));
  }
};

}  // namespace game
