// On Android this makes main the SDL_main that SDL's activity calls; elsewhere it changes nothing.
#include <SDL_main.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"
#ifdef __EMSCRIPTEN__
#include "app/web_page.h"
#endif

namespace {

// Exit codes: 0 for a good run, 1 for a missing screenshot, 2 for bad options or a failed Start, 3
// when the game's data cannot be played, 4 when the record was not saved. If several apply, the
// first test below decides.
int run(const app::Options& options) {
  // A headless run has no window to close, so without a limit it might never end.
  if (options.headless && options.seconds <= 0.0) {
    std::fprintf(stderr, "veltrap: --headless needs --seconds S\n");
    return 2;
  }
  app::GameSession session;
  std::string error;
  if (!session.Start(options, error)) {
    std::fprintf(stderr, "veltrap: %s\n", error.c_str());
    return 2;
  }
  const bool timed = options.seconds > 0.0;
  while (!timed || session.scene().clock().time + 1e-9 < options.seconds)
    if (!session.Frame()) break;
  // This and the start failure are read while the session is still open but reported only after
  // Stop, so the record is saved whatever went wrong.
  const bool shotMissing = !options.screenshotFile.empty() && !session.app().screenshotSaved();
  const std::string cannotStart = app::GameSession::StartFailure();
  const bool saved = session.Stop();
  if (!cannotStart.empty()) {
    std::fprintf(stderr, "veltrap: the game cannot start: %s\n", cannotStart.c_str());
    return 3;
  }
  if (shotMissing) {
    std::fprintf(stderr, "veltrap: the screenshot '%s' was not written\n",
                 options.screenshotFile.c_str());
    return 1;
  }
  if (!saved) {
    std::fprintf(stderr, "veltrap: the last changes to the record could not be saved\n");
    return 4;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  // A page's options come from its address; the browser runs the frames once main returns.
  if (argc <= 1) {
    app::web::Run();
    return 0;
  }
#endif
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
  return run(*options);
}
