#pragma once
/// The headless runner's script verbs for the game: taps that work the screens the way a finger
/// does, through the scene's event system,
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
namespace engine::android {
class Bridge;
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

/// The verb `shoot <tag>` (0 plain, 1 super) without the HUD: a tap accepted as the HUD accepts
/// it (the clock past the next fire time, which the stage's NOTICE_RESET_NEXT_FIRE_TIME also moves
/// on, and SystemConfig::canShoot), which then posts NOTICE_SHOOT with that tag. Refused taps
/// write a "shotRefused" trace line. Each verb keeps its own next fire time.
ScriptPlayer::Verb ShootVerb();
/// Adds ShootVerb() to `player` as "shoot".
void RegisterShootingScriptVerbs(ScriptPlayer& player);

/// Adds the script verb `android <method> <text…>`: the Android side's answer (the rest of the
/// line, words joined by one space) for `method` of the bridge's scene object, posted to
/// `bridge`'s queue so that it arrives in the next frame as a real one would:
///
///   3.0 android OnRewardedVideoEvent {"eventName":"onRewardedVideoCompleted","msg":""}
///
/// and the verb `sdk <operation> [kind]`, which asks the adverts bridge for what a screen would:
///
///   1.0 sdk ShowRewardedVideo 2      (also ShowInterstitial, LoadInterstitial,
///                                     LoadRewardedVideoAd)
void RegisterPlatformScriptVerbs(ScriptPlayer& player, engine::android::Bridge& bridge);

}  // namespace game
