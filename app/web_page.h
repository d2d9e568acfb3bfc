#pragma once
/// The game in a browser page (docs/web.md): the options from the page's query string, the
/// record taken for this tab alone and loaded from IndexedDB, the frames driven by the browser,
/// and what the page sees of the game (window.veltrap and the veltrap:* events).

namespace app::web {

/// Starts the page's game and returns at once: the browser calls the frames from then on. A bad
/// option, a record in use in another tab or a game that cannot start is told to the page
/// (`veltrap:error`) and in the log.
void Run();

}  // namespace app::web
