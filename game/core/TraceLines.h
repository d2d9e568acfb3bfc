#pragma once
/// Where the folders below the headless trace (the gun, the bullets, the save notice) write their
/// trace lines, so none of them reaches up to `debug`: the trace sets the writer while it is open,
/// and with none set a line is neither built nor written. The same turn as
/// `NoticeDispatcher::SetObserver`.

#include <nlohmann/json.hpp>

#include <functional>

namespace game::trace_lines {

/// Takes one trace line (without "t"; the trace adds it).
using Writer = std::function<void(nlohmann::json line)>;

/// Sets the writer; an empty one stops the lines.
void SetWriter(Writer writer);
/// Whether a writer is set, so a caller builds its line only when it is wanted.
bool Wanted();
/// Hands `line` to the writer, if one is set.
void Write(nlohmann::json line);

}  // namespace game::trace_lines
