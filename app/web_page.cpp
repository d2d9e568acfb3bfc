/*
 * Runs the game inside a browser page as a small state machine stepped by the browser's frame
 * loop. Run reads the options from the query string, builds the single Page and returns; each
 * later Step does the work of one phase: wait for the record's lock, wait for the record to load,
 * play frames, then cancel the loop. The lock and the load are requested once and then polled,
 * because a frame callback cannot block on the browser's answers. The exported C functions reach
 * the same Page through page() and answer "null" while there is none.
 */
#include "app/web_page.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/game_session.h"
#include "app/options.h"
#include "engine/log/log.h"
#include "engine/render_gl/gl_renderer.h"
#include "engine/ui/event_system.h"

extern "C" {
// app/web_page.js
int veltrap_page_query_size();
void veltrap_page_copy_query(char* into, int size);
void veltrap_page_fit_canvas();
void veltrap_page_listen();
void veltrap_page_dispatch(const char* type, const char* detailJson);
void veltrap_page_error(const char* message);
void veltrap_page_shown();
void veltrap_page_lock(const char* name);
int veltrap_page_lock_state();
void veltrap_record_load(const char* folder);
int veltrap_record_state();
void veltrap_record_flush(const char* why);
}

namespace app::web {
namespace {

/// The data folder in the page's file system: IndexedDB's copy of it is the record.
constexpr const char* kRecordFolder = "/veltrap";
/// The log and the analytics file: in memory only, out of the record's copies.
constexpr const char* kSideFolder = "/tmp/veltrap";

// What navigator.locks and IndexedDB answered (the page's numbers).
enum class Lock { Waiting = 0, Held = 1, InUse = 2, NoLocks = 3 };
enum class Record { Loading = 0, Loaded = 1, Unreadable = 2 };

class Page {
 public:
  // The folder is part of the lock's name, so pages with different data folders do not contend.
  // With no data folder given the name is "veltrap record /veltrap".
  explicit Page(Options options) : _options(std::move(options)) {
    _folder = _options.dataDir.empty() ? kRecordFolder : _options.dataDir;
    veltrap_page_lock(("veltrap record " + _folder).c_str());
  }

  // One call of the browser's frame loop.
  void Step() {
    switch (_phase) {
      case Phase::Locking:
        return Locking();
      case Phase::Loading:
        return Loading();
      case Phase::Playing:
        return Playing();
      case Phase::Over:
        // Reached on the frame after the phase became Over. The Page itself stays, so Status still
        // answers, with its defaults.
        emscripten_cancel_main_loop();
        return;
    }
  }

  void Visibility(bool hidden) {
    if (_phase != Phase::Playing) return;
    _session.app().setInBackground(hidden);
    if (hidden) veltrap_record_flush("the page was hidden");
  }

  std::string Status() {
    // These defaults keep the same keys in every phase, so a reader need not test for missing
    // ones.
    nlohmann::json status = {
        {"frames", 0}, {"gameSeconds", 0.0}, {"paused", false}, {"quality", ""}};
    if (_phase == Phase::Playing) {
      status["frames"] = _session.scene().clock().frameCount;
      status["gameSeconds"] = _session.scene().clock().time;
      status["paused"] = _session.app().paused();
      status["quality"] = engine::qualityName(engine::glRendererQuality(_session.app().renderer()));
    }
    return status.dump();
  }

  // CSS pixels from the canvas's top-left corner.
  std::string Locate(const std::string& path) {
    if (_phase != Phase::Playing) return "null";
    const std::optional<engine::ui::Rect> rect = engine::ui::locatePath(_session.scene(), path);
    if (!rect) return "null";
    const glm::vec2 points(_session.app().window().size());
    const glm::vec2 pixels(_session.app().window().drawableSize());
    if (pixels.x <= 0.0f || pixels.y <= 0.0f) return "null";
    // Scales drawable pixels to window points and flips y, as the rectangle is measured from the
    // bottom. With a 540 x 960 window and a 1080 x 1920 drawable the scale is 0.5: min (100,
    // 1700), max (300, 1800) gives x 50, y (1920 - 1800) * 0.5 = 60, w 100, h 50.
    const glm::vec2 scale = points / pixels;
    const glm::vec2 size = rect->size() * scale;
    return nlohmann::json{{"x", rect->min.x * scale.x},
                          {"y", (pixels.y - rect->max.y) * scale.y},
                          {"w", size.x},
                          {"h", size.y}}
        .dump();
  }

 private:
  enum class Phase { Locking, Loading, Playing, Over };

  void Locking() {
    switch (static_cast<Lock>(veltrap_page_lock_state())) {
      case Lock::Waiting:
        return;
      case Lock::InUse:
        return Fail("the record is in use in another tab: close it, or play on there");
      case Lock::NoLocks:
        engine::log::warn(
            "web: this browser has no Web Locks; a second tab could play on the same record");
        [[fallthrough]];
      case Lock::Held:
        // Loading starts only once the lock question is settled, so a tab refused the lock never
        // requests the record.
        veltrap_record_load(_folder.c_str());
        _phase = Phase::Loading;
        return;
    }
  }

  void Loading() {
    const auto state = static_cast<Record>(veltrap_record_state());
    if (state == Record::Loading) return;
    if (state == Record::Unreadable)
      Tell("the browser's storage cannot be read: progress is kept only while this page is open");
    SessionHooks hooks;
    hooks.sideFolder = kSideFolder;
    // One commit, one copy to IndexedDB, started as the commit returns.
    hooks.onCommit = [] { veltrap_record_flush("a commit"); };
    // Dumping the line as JSON quotes and escapes it, so the detail is a valid JSON string
    // whatever quotes the line holds.
    hooks.traceLine = [](const std::string& line) {
      veltrap_page_dispatch("veltrap:trace", nlohmann::json(line).dump().c_str());
    };
    Options options = _options;
    options.dataDir = _folder;
    std::string error;
    if (!_session.Start(options, error, std::move(hooks))) return Fail(error);
    // Set only after Start succeeds: Visibility, Status and Locate take this phase as leave to use
    // the session.
    _phase = Phase::Playing;
  }

  void Playing() {
    // The result is acted on last, so a final frame can still report the shown stage or a start
    // failure.
    const bool going = _session.Frame();
    if (!_shown && _session.ShowedPlayableStage()) {
      _shown = true;
      veltrap_page_shown();
    }
    const std::string cannotStart = GameSession::StartFailure();
    if (!cannotStart.empty() && !_toldCannotStart) {
      _toldCannotStart = true;
      Tell("the game cannot start: " + cannotStart);
    }
    if (!going) {
      // Stop comes before the flush, so the last copy includes anything written while stopping.
      _session.Stop();
      veltrap_record_flush("the game ended");
      _phase = Phase::Over;
    }
  }

  void Tell(const std::string& message) {
    engine::log::error("web: {}", message);
    veltrap_page_error(message.c_str());
  }

  void Fail(const std::string& message) {
    Tell(message);
    _phase = Phase::Over;
  }

  Options _options;
  std::string _folder;
  Phase _phase = Phase::Locking;
  GameSession _session;
  bool _shown = false;
  bool _toldCannotStart = false;
};

std::unique_ptr<Page>& page() {
  static std::unique_ptr<Page> running;
  return running;
}

std::string queryString() {
  std::string query(static_cast<std::size_t>(veltrap_page_query_size()), '\0');
  // The extra byte is the string's own terminator: data() has room for it, but only a zero may be
  // written there.
  if (!query.empty()) veltrap_page_copy_query(query.data(), static_cast<int>(query.size()) + 1);
  return query;
}

}  // namespace

void Run() {
  veltrap_page_fit_canvas();
  std::string error;
  std::optional<Options> options = PageOptions(queryString(), error);
  if (!options) {
    const std::string message = "a bad option in the page's address: " + error;
    engine::log::error("web: {}", message);
    veltrap_page_error(message.c_str());
    return;
  }
  // The Page must exist before the page's listeners and the frame loop are set up, since the
  // loop's callback dereferences it unchecked.
  page() = std::make_unique<Page>(std::move(*options));
  veltrap_page_listen();
  // A rate of 0 follows the browser's animation frames; the second 0 makes the call return instead
  // of simulating an endless loop.
  emscripten_set_main_loop([] { page()->Step(); }, 0, 0);
}

}  // namespace app::web

// What window.veltrap asks of the game (app/web_page.js); the texts live until the next call.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* veltrap_page_status() {
  static std::string text;
  text = app::web::page() ? app::web::page()->Status() : "null";
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* veltrap_page_locate(const char* path) {
  // Separate from the status text, so a call to one function leaves the other's last answer
  // intact.
  static std::string text;
  text = app::web::page() ? app::web::page()->Locate(path) : "null";
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void veltrap_page_visibility(int hidden) {
  if (app::web::page()) app::web::page()->Visibility(hidden != 0);
}
}
