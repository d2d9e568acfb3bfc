/*
 * Holds one replaceable callback in a function-local static, built on first use, and forwards
 * lines to it while set.
 */
#include "game/core/TraceLines.h"

#include <utility>

namespace game::trace_lines {
namespace {
Writer& writer() {
  static Writer current;
  return current;
}
}  // namespace

void SetWriter(Writer next) {
  writer() = std::move(next);
}

bool Wanted() {
  return static_cast<bool>(writer());
}

void Write(nlohmann::json line) {
  if (writer()) writer()(std::move(line));
}

}  // namespace game::trace_lines
