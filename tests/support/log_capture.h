#pragma once
/// Reads what the code under test logs, for as long as it lives.

#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace test_support {

struct LogCapture {
  /// Error lines.
  std::vector<std::string> errors;
  /// Warning and error lines.
  std::vector<std::string> lines;

  LogCapture() {
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      if (severity == engine::log::Severity::Info) return;
      lines.emplace_back(line);
      if (severity == engine::log::Severity::Error) errors.emplace_back(line);
    });
  }
  ~LogCapture() { engine::log::setSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// Whether an error line holds `part`.
  bool saw(std::string_view part) const {
    for (const auto& e : errors)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace test_support
