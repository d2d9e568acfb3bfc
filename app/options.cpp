/*
 * Turns text into an Options value, from a command line or from a browser page's query string.
 * Both ways meet in ParseOptions: PageOptions has ArgumentsFromQuery rewrite the query as
 * command-line arguments, takes out a bare --trace, parses the rest and then turns away what
 * RefusedInPage names. A failure gives no options and leaves its reason in error. Options that are
 * not given keep the defaults of the struct.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "engine/text/number_text.h"

namespace app {

// The ranges and defaults are typed out by hand, so a change to kMaxSeconds, the frame limits or a
// default in Options needs the matching line changed here.
const char* Usage() {
  return "usage: veltrap [--headless] [--seconds S] [--frame-ms MS] [--data-dir DIR]\n"
         "               [--assets DIR] [--trace FILE] [--script FILE]\n"
         "               [--screenshot FILE --at S] [--free-look] [--autoplay]\n"
         "               [--report-first-frame] [--remote-switch URL]\n"
         "               [--android desktop|stand-in|silent] [--seed N] [--gl core|es3]\n"
         "               [--quality low|high] [--kill-after-commits N]\n"
         "  --headless      run without a window at a fixed frame length\n"
         "  --seconds S     game seconds to run (headless; 0 to 86400), then exit\n"
         "  --frame-ms MS   fixed frame length of a headless run (0.1 to 1000; default 16.667); "
         "in\n"
         "                  a window, every frame counts MS of game time whatever the clock says\n"
         "  --data-dir DIR  folder of the player record (default: the user's data folder)\n"
         "  --assets DIR    folder of the game's resources\n"
         "  --trace FILE    write a JSON-lines trace of notices and the final record\n"
         "  --script FILE   run timed lines '<seconds> <verb> <args>' against the game\n"
         "  --screenshot FILE --at S   save the frame shown at game time S as a PNG and exit\n"
         "  --free-look     start on the free-look camera (F toggles it)\n"
         "  --autoplay      play by itself: shoot when the shot line is clear, tap the screens on\n"
         "  --report-first-frame   print 'shown' once the stage and HUD are on screen, and exit\n"
         "  --remote-switch URL    fetch the remote switch text from URL ('' fetches nothing)\n"
         "  --android desktop|stand-in|silent   what answers adverts and events: desktop skips\n"
         "                         adverts and grants rewarded videos, stand-in shows them as\n"
         "                         overlays (default: desktop in a window, silent headless)\n"
         "  --seed N        seed of the game's chance (default: 1 headless, random in a window)\n"
         "  --gl core|es3   the window's OpenGL: 3.3 core (the desktop's default) or ES 3.0\n"
         "  --quality low|high   how much of the picture is drawn (default: low on a software\n"
         "                         renderer, high on a graphics card)\n"
         "  --kill-after-commits N   die by SIGKILL right after the record's Nth commit (tests)\n";
}

// Reads left to right, and a repeated option overwrites the earlier one: --seed 1 --seed 2 leaves
// 2. --help does not stop the reading, so a bad option after it is still an error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  // Takes the next argument and moves the caller's i onto it, so the loop does not read it again
  // as an option. "--data-dir --headless" is a missing value, because anything starting with "--"
  // is taken for an option. An empty argument is a value, which --remote-switch relies on.
  auto value = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
      error = name + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  // readNumber also reads "nan" and "inf"; the comparisons below let neither through.
  auto number = [&](const std::string& text, const std::string& name, double lowest, double highest,
                    double& out) -> bool {
    // The end must be the end of the text, or "5x" would pass as 5. The range test is written
    // negated because every comparison with nan is false, so nan fails it.
    const auto [end, bad] = engine::readNumber(text.data(), text.data() + text.size(), out);
    if (bad != std::errc() || end != text.data() + text.size() ||
        !(out >= lowest && out <= highest)) {
      error = fmt::format("{} needs a number from {} to {}, not '{}'", name, lowest, highest, text);
      return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") {
      options.headless = true;
    } else if (a == "--help" || a == "-h") {
      options.showHelp = true;
    } else if (a == "--seconds") {
      auto v = value(i, a);
      if (!v || !number(*v, a, 0.0, kMaxSeconds, options.seconds)) return std::nullopt;
    } else if (a == "--frame-ms") {
      auto v = value(i, a);
      double ms = 0.0;
      if (!v || !number(*v, a, kMinFrameMs, kMaxFrameMs, ms)) return std::nullopt;
      // Given in milliseconds but kept in seconds: 20 becomes 0.02.
      options.frameSeconds = static_cast<float>(ms / 1000.0);
      options.fixedFrames = true;
    } else if (a == "--data-dir") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.dataDir = *v;
    } else if (a == "--assets") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.assetDir = *v;
    } else if (a == "--trace") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.traceFile = *v;
    } else if (a == "--script") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.scriptFile = *v;
    } else if (a == "--screenshot") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.screenshotFile = *v;
    } else if (a == "--at") {
      auto v = value(i, a);
      if (!v || !number(*v, a, 0.0, kMaxSeconds, options.screenshotAt)) return std::nullopt;
    } else if (a == "--free-look") {
      options.freeLook = true;
    } else if (a == "--seed") {
      auto v = value(i, a);
      std::uint32_t seed = 0;
      if (!v) return std::nullopt;
      // For an unsigned type from_chars takes no sign or leading space, and 4294967296 comes back
      // as out of range. Reading into a local leaves options.seed unset until the whole text has
      // proved good.
      const auto [end, bad] = std::from_chars(v->data(), v->data() + v->size(), seed);
      if (bad != std::errc() || end != v->data() + v->size()) {
        error = "--seed needs a whole number from 0 to 4294967295, not '" + *v + "'";
        return std::nullopt;
      }
      options.seed = seed;
    } else if (a == "--kill-after-commits") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      const auto [end, bad] =
          std::from_chars(v->data(), v->data() + v->size(), options.killAfterCommits);
      // Zero is refused because in Options it means "never kill".
      if (bad != std::errc() || end != v->data() + v->size() || options.killAfterCommits == 0) {
        error = "--kill-after-commits needs a whole number above 0, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      options.autoplay = true;
    } else if (a == "--report-first-frame") {
      options.reportFirstFrame = true;
    } else if (a == "--remote-switch") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      options.remoteSwitch = *v;
    } else if (a == "--android") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      if (*v != "desktop" && *v != "stand-in" && *v != "silent") {
        error = "--android takes desktop, stand-in or silent, not '" + *v + "'";
        return std::nullopt;
      }
      options.android = *v;
    } else if (a == "--gl") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      if (*v != "core" && *v != "es3") {
        error = "--gl takes core or es3, not '" + *v + "'";
        return std::nullopt;
      }
      options.gl = *v;
    } else if (a == "--quality") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      if (*v != "low" && *v != "high") {
        error = "--quality takes low or high, not '" + *v + "'";
        return std::nullopt;
      }
      options.quality = *v;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Tested after the loop, so the order in which the two options were given does not matter.
  if (!options.screenshotFile.empty() && options.headless) {
    error = "--screenshot needs the window; leave out --headless";
    return std::nullopt;
  }
  return options;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A `%` not followed by two hex digits is kept as it is, as browsers do.
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
               hexDigit(text[i + 2]) >= 0) {
      // In "a%20b" the digits give 2 * 16 + 0 = 32, a space; i += 2 and the loop's own step then
      // land on "b". "%2B" gives 43, a plus sign, which stays one because decoded text is not read
      // again.
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ArgumentsFromQuery(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<std::string> args;
  while (!query.empty()) {
    // Without a further '&', find gives npos and min turns it into the rest of the query.
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view part = query.substr(0, end);
    // Drops the part and its '&'. For "a&b" that is 2 characters, then 1: the cap matters on the
    // last part, as remove_prefix past the end is undefined.
    query.remove_prefix(std::min(end + 1, query.size()));
    if (part.empty()) continue;
    const std::size_t equals = part.find('=');
    // Splitting comes before decoding, so an encoded '&' or '=' stays inside its name or value.
    // Without '=', substr runs to the end of the part.
    args.push_back("--" + percentDecoded(part.substr(0, equals)));
    // Only the first '=' splits, so a value may hold more of them. "name=" passes on an empty
    // value, while "name" alone passes on none.
    if (equals != std::string_view::npos) args.push_back(percentDecoded(part.substr(equals + 1)));
  }
  return args;
}

// Names one option only, the first that applies in the order below, whatever the order in the
// query.
std::string RefusedInPage(const Options& options) {
  const char* what = nullptr;
  if (options.showHelp)
    what = "--help";
  else if (options.headless)
    what = "--headless";
  else if (options.seconds > 0.0)
    what = "--seconds";
  else if (!options.screenshotFile.empty())
    what = "--screenshot";
  else if (options.killAfterCommits > 0)
    what = "--kill-after-commits";
  else if (options.reportFirstFrame)
    what = "--report-first-frame";
  else if (!options.assetDir.empty())
    what = "--assets";
  else if (!options.traceFile.empty())
    what = "--trace FILE";
  if (what) return fmt::format("{} cannot be used in a browser page", what);
  if (options.gl == "core")
    return "--gl core cannot be used in a browser page: it draws with ES 3.0";
  return "";
}

std::optional<Options> PageOptions(std::string_view query, std::string& error) {
  std::vector<std::string> args = ArgumentsFromQuery(query);
  bool traceToPage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The same test ParseOptions uses for a missing value: nothing follows, or another option
    // does.
    const bool valueless = i + 1 == args.size() || args[i + 1].rfind("--", 0) == 0;
    if (args[i] == "--trace" && valueless) {
      traceToPage = true;
      // The erase uses the old i; stepping back then lets the loop's ++i land on the argument that
      // slid into the gap. At index 0 the unsigned i wraps round and ++i brings it back to 0.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i--));
    }
  }
  std::optional<Options> options = ParseOptions(args, error);
  if (!options) return std::nullopt;
  // Also clears error when nothing is refused, so the test below reads this call's answer alone.
  error = RefusedInPage(*options);
  if (!error.empty()) return std::nullopt;
  options->traceToPage = traceToPage;
  return options;
}

}  // namespace app
