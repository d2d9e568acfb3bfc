#pragma once
/// Hooks the platform services into the rest of the game.

#include "game/debug/ScriptPlayer.h"

namespace engine::android {
class Bridge;
}

namespace game {

/// Registers the component kind "SDKManager" and has the gun report the milestone steps it
/// passes or fails to the analytics events.
void RegisterPlatformComponents();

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
