#pragma once
/// The command line of the veltrap program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// Game seconds --seconds and --at take at most (a day); neither takes less than 0.
constexpr double kMaxSeconds = 86400.0;
/// Frame lengths --frame-ms takes, milliseconds: from 10 kHz down to 1 Hz.
constexpr double kMinFrameMs = 0.1;
constexpr double kMaxFrameMs = 1000.0;

struct Options {
  /// Run without a window at a fixed frame length.
  bool headless = false;
  /// Folder of the player record and logs; "" for the user's data folder.
  std::string dataDir;
  /// Folder of the game's resources; "" for the one beside the program (or the source tree's).
  std::string assetDir;
  /// Game seconds to run headless before exiting; 0 runs until the window closes.
  double seconds = 0.0;
  /// Fixed frame length of a headless run, seconds.
  float frameSeconds = 1.0f / 60.0f;
  /// Set by --frame-ms: a window's frames, too, count frameSeconds each whatever the clock says,
  /// so a screenshot at a game time shows the same picture on every run; only the last quarter
  /// second before it is drawn.
  bool fixedFrames = false;
  /// JSON-lines trace file.
  std::string traceFile;
  /// Script of timed lines.
  std::string scriptFile;
  /// Saves the frame shown at game time `screenshotAt` to this PNG, then exits.
  std::string screenshotFile;
  double screenshotAt = 0.0;
  /// Starts on the free-look camera (F toggles it in a window).
  bool freeLook = false;
  /// Plays by itself: shoots when the shot line is clear and taps the result screens on.
  bool autoplay = false;
  /// Seeds the game's chance (coin rows, the shop's random unlocks); none: a fixed seed headless,
  /// so a run can be repeated exactly, and the system's entropy in a window.
  std::optional<std::uint32_t> seed;
  /// Prints one line once the first frame with the stage and the HUD has been shown, then exits.
  bool reportFirstFrame = false;
  /// The remote switch's address; none keeps the build's setting, "" fetches nothing.
  std::optional<std::string> remoteSwitch;
  /// What answers for the Android side: "desktop" (no adverts: interstitials skipped, rewarded
  /// videos granted at once under a placard; events to a file in the data folder), "stand-in"
  /// (adverts as an overlay, events likewise) or "silent"; "" takes desktop in a window, silent
  /// headless.
  std::string android;
  /// The OpenGL of the window: "core" (3.3 core profile) or "es3" (ES 3.0, what phones get); ""
  /// takes the platform's own.
  std::string gl;
  /// How much of the picture is drawn: "low", "high", or "" to choose by the driver's renderer
  /// (low on a software one).
  std::string quality;
  /// Kills the program (SIGKILL, as the system would) right after the record's Nth commit; 0
  /// never. For testing that no kill loses or splits a change the player made.
  std::uint32_t killAfterCommits = 0;
  bool showHelp = false;
  /// In a browser page: each trace line goes to the page as an event (`?trace`) rather than to a
  /// file.
  bool traceToPage = false;
};

/// Reads the arguments; none with `error` naming the bad option. A number that is not finite or
/// out of its option's range is a bad option.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
/// The usage text.
const char* Usage();

/// A page's query string as the arguments of the same command line, in its order:
/// `?autoplay&seed=3` gives "--autoplay" "--seed" "3". Each `&`-separated part is a name, with
/// `=value` for an option that takes one; names and values are percent-decoded, `+` read as a
/// space; empty parts are skipped. A leading `?` is optional. What the parts say is checked by
/// ParseOptions.
std::vector<std::string> ArgumentsFromQuery(std::string_view query);

/// Why `options` cannot be played in a browser page ("" when they can): the options that need a
/// process of their own (a headless run, a time limit, a screenshot, a kill, an exit after the
/// first frame), a file or folder of the machine (assets, trace file), or desktop OpenGL.
std::string RefusedInPage(const Options& options);

/// The options of a browser page from its query string: ArgumentsFromQuery, read by ParseOptions,
/// then checked by RefusedInPage. `trace` without a value is the page's own: trace lines go to the
/// page (traceToPage); with a value it names a file and is refused. None with `error` when the
/// page cannot play with them.
std::optional<Options> PageOptions(std::string_view query, std::string& error);

}  // namespace app
