#pragma once
/// The engine's log: three severities behind one switch, written to stderr and optionally a file.

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

/// How serious a line is.
enum class Severity { Info, Warning, Error };

/// Turns every severity on or off at once; on from the start of the process.
void setEnabled(bool on);
/// Whether lines are written at all.
bool enabled();

/// How large the log file grows before it is rotated, bytes.
inline constexpr std::size_t kFileBytes = 512 * 1024;
/// How many rotated files are kept beside it ("veltrap.1.log" the newer, "veltrap.2.log").
inline constexpr std::size_t kRotatedFiles = 2;

/// Also writes every line to the file at `path` (appending). When it would grow past
/// `rotateAtBytes` it is renamed with ".1" before its ending (the older ones moving up, the
/// oldest beyond kRotatedFiles dropped) and a new one is started, so the log takes at most
/// (kRotatedFiles + 1) × `rotateAtBytes`. An empty path stops the file.
void setFile(const std::string& path, std::size_t rotateAtBytes = kFileBytes);

/// Receives every line written while enabled, after stderr and the file; tests use it to read
/// what was logged. Pass an empty function to stop.
using Sink = std::function<void(Severity, std::string_view)>;
void setSink(Sink sink);

/// Writes one line at the given severity, when enabled.
void write(Severity severity, std::string_view message);

inline void info(std::string_view message) {
  write(Severity::Info, message);
}
inline void warn(std::string_view message) {
  write(Severity::Warning, message);
}
inline void error(std::string_view message) {
  write(Severity::Error, message);
}

/// Formatted forms; the text is only built when logging is enabled.
template <class... A>
void info(fmt::format_string<A...> format, A&&... args) {
  if (enabled()) write(Severity::Info, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void warn(fmt::format_string<A...> format, A&&... args) {
  if (enabled()) write(Severity::Warning, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void error(fmt::format_string<A...> format, A&&... args) {
  if (enabled()) write(Severity::Error, fmt::format(format, std::forward<A>(args)...));
}

}  // namespace engine::log
