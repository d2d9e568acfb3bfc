#include "game/debug/ScriptVerbs.h"

#include <fmt/format.h>

#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_MainUIPanel.h"

namespace game {
namespace {

// The path of names from the object's top-level object (the scene's own root is not named).
std::string PathOf(const engine::Object& object) {
  std::string path = object.name();
  // Stops at the ancestor that has no parent, which leaves the scene's root out of the path.
  for (const engine::Object* o = object.parent(); o && o->parent(); o = o->parent())
    path = o->name() + "/" + path;
  return path;
}

// An object counts as within itself, so a hit on the tap target passes as well as a hit on one of
// its descendants.
bool Within(const engine::Object* object, const engine::Object& ancestor) {
  for (const engine::Object* o = object; o; o = o->parent())
    if (o == &ancestor) return true;
  return false;
}

// The object at `path` from a top-level object, or null with `why` naming the part that is
// missing.
engine::Object* Find(const engine::Scene& scene, std::string_view path, std::string& why) {
  // Without a slash, find gives npos and substr clamps it, so the whole path is the first name.
  const std::string_view first = path.substr(0, path.find('/'));
  engine::Object* deepest = nullptr;
  std::string_view missing = first;
  std::size_t deepestUsed = 0;
  // Several top-level objects may share the first name, so each match is tried until one holds the
  // full path.
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    engine::Object* at = scene.root(i);
    if (at->name() != first) continue;
    std::size_t used = first.size();
    std::string_view next;
    // `used` is the length of the path matched so far, and sits on a slash or at the end. For
    // "Canvas/A/B" it goes 6, 8, 10, and `next` is "A", then "B".
    while (used < path.size()) {
      const std::size_t end = std::min(path.find('/', used + 1), path.size());
      next = path.substr(used + 1, end - used - 1);
      engine::Object* below = at->findChild(next);
      if (!below) break;
      at = below;
      used = end;
    }
    if (used >= path.size()) return at;
    // Keeps the candidate that matched the longest stretch of the path, the first one on a tie, so
    // that the error names the nearest miss.
    if (!deepest || used > deepestUsed) {
      deepest = at;
      deepestUsed = used;
      missing = next;
    }
  }
  why = deepest ? fmt::format("'{}' has no child '{}'", PathOf(*deepest), missing)
                : fmt::format("there is no top-level object '{}'", first);
  return nullptr;
}

// Why a tap at the centre of the object at `path` would not reach it, or "" when it would.
std::string WhyTapMisses(const engine::Scene& scene, std::string_view path) {
  // The checks run from the object itself outwards to the screen and what covers it; the first
  // that fails gives the reason, and later ones rely on the earlier ones having passed.
  std::string why;
  engine::Object* target = Find(scene, path, why);
  if (!target) return why;
  const engine::Object* inactive = nullptr;
  // Runs to the top without a break, so the outermost inactive object is the one named; activating
  // anything below it alone would not help.
  for (const engine::Object* o = target; o; o = o->parent())
    if (!o->activeSelf()) inactive = o;
  if (inactive) return fmt::format("'{}' is inactive", PathOf(*inactive));
  if (!engine::ui::EventSystem::find(scene)) return "the scene has no EventSystem";

  // A target without a rect of its own borrows the nearest one above it, and the centre tested is
  // then that rect's.
  const engine::ui::RectTransform* rect = nullptr;
  for (const engine::Object* o = target; o && !rect; o = o->parent())
    rect = o->getComponent<engine::ui::RectTransform>();
  const engine::ui::Canvas* canvas = rect ? rect->canvas() : nullptr;
  if (!canvas) return "it is not under a canvas";
  const engine::ui::Rect screen = rect->screenRect();
  if (screen.empty()) return "its rect has no area";
  const glm::vec2 centre = screen.center();
  if (!canvas->screenRect().contains(centre))
    return fmt::format("its centre ({}, {}) is off the screen", centre.x, centre.y);

  engine::Object* hit = engine::ui::raycast(scene, centre);
  if (!hit) return "nothing at its centre takes taps (no tap-taking graphic, or a mask clips it)";
  // A hit on a descendant, such as a label inside a button, still counts as reaching the target.
  if (!Within(hit, *target)) return fmt::format("'{}' is on top of it there", PathOf(*hit));
  // The nearest Selectable at or above the hit decides alone. The climb ends at the first Canvas,
  // whose own Selectable is still looked at because that test comes first.
  for (const engine::Object* o = hit; o; o = o->parent()) {
    if (const auto* taker = o->getComponent<engine::ui::Selectable>()) {
      if (!taker->interactable()) return fmt::format("'{}' is not interactable", PathOf(*o));
      break;
    }
    if (o->getComponent<engine::ui::Canvas>()) break;
  }
  return "";
}

// Why the HUD would refuse a shot now, in the words the trace uses; "" when it would take it.
std::string WhyShotRefused(const UI_MainUIPanel& hud, int tag, const engine::Scene& scene) {
  if (tag == 1 && !hud.SuperShotReady()) return "not ready";
  // A plain tap is the HUD's shot whatever the switch says; the ready super shot keeps its charge.
  if (tag == 1 && !PlayerInfoManager::GetInstance().textVersion()) return "remote switch";
  if (!(static_cast<float>(scene.clock().time) > hud.NextFire())) return "fire rate";
  if (!SystemConfig::canShoot) return "canShoot";
  return "";
}

// Notes whether NOTICE_SHOOT was posted while it listens.
struct ShotWatch {
  bool fired = false;
  // Any NOTICE_SHOOT counts, whatever its argument.
  void On(int, const std::any&) { fired = true; }
};

// Taps the HUD's shoot (tag 0) or super-shot (tag 1) button; a tap that lands but fires nothing
// writes a "shotRefused" trace line saying why.
std::string TapShootButton(engine::Scene& scene, UI_MainUIPanel& hud, int tag) {
  const std::string path =
      PathOf(*hud.UIRoot()) + (tag == 0 ? "/Offset/buttonShoot" : "/Offset/super_shoot");
  const std::string refusal = WhyShotRefused(hud, tag, scene);
  ShotWatch watch;
  engine::Subscription watching = NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::NOTICE_SHOOT, NoticeDataListener(&watch, &ShotWatch::On));
  const std::string missed = TapByPath(scene, path);
  watching.reset();
  if (missed.empty() && !watch.fired)
    if (HeadlessTrace* trace = HeadlessTrace::Current())
      trace->Write({{"shotRefused", {{"tag", tag}, {"by", refusal.empty() ? "?" : refusal}}}});
  return missed;
}

}  // namespace

std::string TapByPath(engine::Scene& scene, std::string_view path) {
  // Read before the tap, whose handlers may change the tree.
  const std::string why = WhyTapMisses(scene, path);
  // The diagnosis never blocks the tap: if tapPath succeeds, `why` is dropped.
  if (engine::ui::tapPath(scene, path)) return "";
  return fmt::format("tap '{}' did not reach it: {}", path,
                     why.empty() ? "see the log for the event system's reason" : why);
}

void RegisterUiScriptVerbs(ScriptPlayer& player, engine::Scene& scene,
                           ScriptPlayer::Verb shootWithoutHud) {
  player.AddVerb("tap", [&scene](const std::vector<std::string>& args) -> std::string {
    if (args.size() != 1) return "tap takes one path of names, such as Canvas/MapRoot/MainUI";
    return TapByPath(scene, args[0]);
  });
  player.AddVerb("shoot",
                 [&scene, fallback = std::move(shootWithoutHud)](
                     const std::vector<std::string>& args) -> std::string {
                   // Checked before the HUD is looked up, so the fallback only ever receives a
                   // single "0" or "1".
                   if (args.size() != 1 || (args[0] != "0" && args[0] != "1"))
                     return "shoot takes 0 (the shoot button) or 1 (the super shot)";
                   // Looked up on each run of the verb, since the panel may open or close between
                   // script lines.
                   auto* hud =
                       dynamic_cast<UI_MainUIPanel*>(UIManager::GetUI(UIConfig::UI_MAINPANEL));
                   if (!hud || !hud->Active() || !hud->UIRoot()) {
                     if (fallback) return fallback(args);
                     return "the main HUD is not open, so there is no shoot button to tap";
                   }
                   return TapShootButton(scene, *hud, args[0] == "0" ? 0 : 1);
                 });
}

}  // namespace game
