/*
 * Sends the game's log lines to the engine log at three severities. The plain forms all pass
 * through write, which drops the line when IsLog is off and appends the context object's name in
 * parentheses when one is given.
 */
#include "game/core/Logger.h"

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace game {
namespace {
void write(engine::log::Severity severity, std::string_view message,
           const engine::Object* context) {
  if (!Logger::IsLog) return;
  if (context)
    engine::log::write(severity, fmt::format("{} ({})", message, context->name()));
  else
    engine::log::write(severity, message);
}
}  // namespace

bool Logger::On() {
  // The formatting templates ask this first, so a line that would be dropped costs no formatting.
  return IsLog && engine::log::enabled();
}

void Logger::Log(std::string_view message) {
  write(engine::log::Severity::Info, message, nullptr);
}
void Logger::Log(std::string_view message, const engine::Object* context) {
  write(engine::log::Severity::Info, message, context);
}
void Logger::LogWarning(std::string_view message) {
  write(engine::log::Severity::Warning, message, nullptr);
}
void Logger::LogWarning(std::string_view message, const engine::Object* context) {
  write(engine::log::Severity::Warning, message, context);
}
void Logger::LogError(std::string_view message) {
  write(engine::log::Severity::Error, message, nullptr);
}
void Logger::LogError(std::string_view message, const engine::Object* context) {
  write(engine::log::Severity::Error, message, context);
}

}  // namespace game
