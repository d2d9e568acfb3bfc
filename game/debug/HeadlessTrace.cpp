/*
 * Writes trace lines as one JSON object each, to a file or to a callback. Opening makes this
 * object the current trace and points the shared line writer at it; WatchNotices adds the notice
 * observer. Lines from either hook, and from direct callers, all pass through Write, which stamps
 * them with the scene's time.
 */
#include "game/debug/HeadlessTrace.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/TraceLines.h"

namespace game {
namespace {
HeadlessTrace*& current() {
  static HeadlessTrace* trace = nullptr;
  return trace;
}
}  // namespace

HeadlessTrace* HeadlessTrace::Current() {
  return current();
}

bool HeadlessTrace::Open(const std::string& path) {
  // Closing a current trace also removes its notice observer, so WatchNotices has to be called
  // again after reopening.
  Close();
  _file = std::fopen(path.c_str(), "w");
  if (!_file) {
    engine::log::error("cannot write the trace file '{}'", path);
    return false;
  }
  current() = this;
  trace_lines::SetWriter([this](nlohmann::json line) { Write(std::move(line)); });
  return true;
}

void HeadlessTrace::OpenSink(std::function<void(const std::string& line)> sink) {
  Close();
  _sink = std::move(sink);
  current() = this;
  trace_lines::SetWriter([this](nlohmann::json line) { Write(std::move(line)); });
}

void HeadlessTrace::WatchNotices(const engine::Scene& scene) {
  // Kept by address and read for every later line, so the scene must outlive the writing.
  _scene = &scene;
  NoticeDispatcher::GetInstance().SetObserver([this](int id, int tag) {
    const std::string_view name = NoticeConfig::NameOf(id);
    Write({{"notice", name.empty() ? std::to_string(id) : std::string(name)},
           {"id", id},
           {"tag", tag}});
  });
}

void HeadlessTrace::Write(nlohmann::json line) {
  if (!_file && !_sink) return;
  const double seconds = _scene ? _scene->clock().time : 0.0;
  // Ordered, so every line reads "t" first whatever members follow.
  nlohmann::ordered_json out;
  // Whole milliseconds, rounded down: 1.2344 s gives 1234. The small addend keeps a product such
  // as 299.9999999 from becoming 299.
  out["t"] = static_cast<long long>(std::floor(seconds * 1000.0 + 1e-6));
  for (auto& [key, value] : line.items()) out[key] = value;
  // Script words and record keys come from outside and need not be UTF-8: such bytes are
  // written as U+FFFD rather than stopping the run.
  const std::string text =
      out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (_sink) {
    _sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), _file);
  std::fputc('\n', _file);
}

void HeadlessTrace::WriteRecord(const engine::KeyValueStore& store) {
  // Starts as an object so that an empty store is written as {} and not null.
  nlohmann::json record = nlohmann::json::object();
  for (const auto& entry : store.entries())
    std::visit([&](const auto& value) { record[entry.key] = value; }, entry.value);
  Write({{"record", record}});
}

void HeadlessTrace::Close() {
  // A trace opened later has replaced these hooks with its own, so closing an earlier one must
  // leave them alone.
  if (current() == this) {
    current() = nullptr;
    NoticeDispatcher::GetInstance().SetObserver({});
    trace_lines::SetWriter({});
  }
  if (_file) std::fclose(_file);
  _file = nullptr;
  _sink = nullptr;
}

}  // namespace game
