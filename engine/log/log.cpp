/*
 * Sends each line to stderr, then to the log file if one is open, then to the sink if one is set.
 * All of these hang off a single State that the setters change and write() reads. The stderr
 * logger is there from the start, so it can also report that the file would not open.
 */
#include "engine/log/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>

namespace engine::log {
namespace {

struct State {
  bool enabled = true;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  Sink sink;
};

State& state() {
  // Built on first use, so a line logged while other statics are still being initialised finds a
  // working logger.
  static State s = [] {
    State made;
    made.console = std::make_shared<spdlog::logger>(
        "veltrap", std::make_shared<spdlog::sinks::stderr_sink_st>());
    made.console->set_pattern("[%L] %v");
    made.console->set_level(spdlog::level::info);
    return made;
  }();
  return s;
}

spdlog::level::level_enum levelOf(Severity severity) {
  switch (severity) {
    case Severity::Info:
      return spdlog::level::info;
    case Severity::Warning:
      return spdlog::level::warn;
    case Severity::Error:
      return spdlog::level::err;
  }
  return spdlog::level::err;
}

}  // namespace

void setEnabled(bool on) {
  state().enabled = on;
}
bool enabled() {
  return state().enabled;
}

void setFile(const std::string& path, std::size_t rotateAtBytes) {
  State& s = state();
  // The old file is let go before the new one is opened, so the same path can be given again and a
  // failed opening leaves no file logger behind.
  s.file.reset();
  if (path.empty()) return;
  try {
    s.file = std::make_shared<spdlog::logger>(
        "veltrap-file",
        std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, rotateAtBytes, kRotatedFiles));
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%L] %v");
    // Info lines may wait in the buffer until a warning or error flushes them.
    s.file->flush_on(spdlog::level::warn);
  } catch (const spdlog::spdlog_ex& failure) {
    s.console->error("cannot open the log file {}: {}", path, failure.what());
  }
}

void setSink(Sink sink) {
  state().sink = std::move(sink);
}

void write(Severity severity, std::string_view message) {
  State& s = state();
  if (!s.enabled) return;
  const auto level = levelOf(severity);
  // The message goes in as an argument, so braces inside it are printed and not read as a format.
  s.console->log(level, "{}", message);
  if (s.file) s.file->log(level, "{}", message);
  if (s.sink) s.sink(severity, message);
}

}  // namespace engine::log
