#include <cstdio>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"

namespace {

int runHeadless(const app::Options& options) {
  if (options.seconds <= 0.0) {
    std::fprintf(stderr, "veltrap: --headless needs --seconds S\n");
    return 2;
  }
  app::GameSession session;
  std::string error;
  if (!session.Start(options, error)) {
    std::fprintf(stderr, "veltrap: %s\n", error.c_str());
    return 2;
  }
  while (session.scene().clock().time + 1e-9 < options.seconds) session.Frame(options.frameSeconds);
  session.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "veltrap: %s\n%s", error.c_str(), app::Usage());
    return 2;
  }
  if (options->showHelp) {
    std::fputs(app::Usage(), stdout);
    return 0;
  }
  if (options->headless) return runHeadless(*options);
  std::fprintf(stderr, "veltrap: the window build is not in this version yet; run --headless\n");
  return 2;
}
