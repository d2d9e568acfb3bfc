#pragma once
/// Script verbs that work the screens the way a finger does, through the scene's event system:
///
///   2.0 tap Canvas/MapRoot/MainUI/Offset/btn_setting   taps the centre of the object at that
///                                                      path of names from a top-level object
///   2.5 shoot 0                                        taps the main HUD's shoot button
///   3.0 shoot 1                                        taps its super-shot button
///
/// A tap that does not reach its target is the script line's error (in the log and, on a traced
/// run, in the trace) naming why: no such object, inactive, no event system, not under a canvas,
/// off the screen, covered by another object, or not interactable. A shoot tap that lands but
/// fires nothing writes the trace line {"shotRefused": {"tag": 0, "by": "fire rate"}} ("by" is
/// "fire rate", "canShoot" or, for the super shot, "not ready").

#include <string>
#include <string_view>

#include "game/debug/ScriptPlayer.h"

namespace engine {
class Scene;
}

namespace game {

/// Adds `tap` and `shoot` to `player`. `shoot` replaces a verb of that name added before; while
/// the main HUD is not open it calls `shootWithoutHud` instead when one is given, and is an error
/// otherwise.
void RegisterUiScriptVerbs(ScriptPlayer& player, engine::Scene& scene,
                           ScriptPlayer::Verb shootWithoutHud = {});

/// Taps the centre of the object at `path` through the event system; "" when the tap reached
/// it, otherwise why not.
std::string TapByPath(engine::Scene& scene, std::string_view path);

}  // namespace game
