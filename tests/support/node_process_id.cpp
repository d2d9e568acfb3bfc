// Test programs of the browser build run under node, where emscripten's getpid() is 42 for every
// program; the tests name their scratch folders by process id, so two running at once would share
// one. Under node, the process id is node's own.
#include <emscripten.h>
#include <sys/types.h>

EM_JS(int, nodeProcessId, (), { return process.pid; });

extern "C" pid_t getpid() {
  return nodeProcessId();
}
