// The script of a headless run (--script): an input is the script file's text. It is read with
// every verb a run registers, and every line it holds is run against a scene, with the trace
// written as a traced run writes it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/android/android.h"
#include "engine/scene/scene.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/ScriptVerbs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::Scene scene;
  engine::android::Bridge bridge(engine::android::makeSilentBackend());
  game::ScriptPlayer script(scene);
  game::RegisterShootingScriptVerbs(script);
  game::RegisterPlatformScriptVerbs(script, bridge);
  game::RegisterUiScriptVerbs(script, scene, game::ShootVerb());
  std::string error;
  if (!script.Load(text, error)) return 0;
  game::HeadlessTrace trace;
  if (!trace.Open("/dev/null")) return 0;
  trace.WatchNotices(scene);
  scene.clock().time = 1e12;
  script.Update();
  bridge.messages()->deliver(scene);
  return 0;
}
