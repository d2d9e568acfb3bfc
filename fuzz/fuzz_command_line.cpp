// The command line: an input is the arguments after the program's name, one a line. What the
// reading accepts must be a run that can end: finite times and frame lengths in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "accepted options with %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  while (!text.empty()) {
    const auto end = text.find('\n');
    args.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::string error;
  const auto options = app::ParseOptions(args, error);
  if (!options) {
    require(!error.empty(), "an error but no message");
    return 0;
  }
  require(std::isfinite(options->seconds) && options->seconds >= 0.0 &&
              options->seconds <= app::kMaxSeconds,
          "--seconds out of range");
  require(std::isfinite(options->screenshotAt) && options->screenshotAt >= 0.0 &&
              options->screenshotAt <= app::kMaxSeconds,
          "--at out of range");
  const double frameMs = options->frameSeconds * 1000.0;
  require(std::isfinite(frameMs) && frameMs >= app::kMinFrameMs * 0.999 &&
              frameMs <= app::kMaxFrameMs * 1.001,
          "--frame-ms out of range");
  return 0;
}
