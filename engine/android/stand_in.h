#pragma once
/// A desktop stand-in for the Android side's advert and analytics class, so the game's advert
/// and event flows can be played and watched without a phone:
///
///   "OnInit"(device id), "LoadInterstitial"(), "LoadRewardedVideoAd"()  logged
///   "ShowInterstitial"()    an overlay over the whole window; when the player closes it, or
///                           after interstitialSeconds, answers OnInterstitialEvent "onAdClosed"
///   "ShowRewardedVideo"()   an overlay counting down videoSeconds; at the end answers
///                           OnRewardedVideoEvent "onRewardedVideoCompleted" then
///                           "onRewardedVideoAdClosed"; closed early, only the latter
///   "SendEvent"(name, parameters)  appends {"event": name, "params": parameters} as one line
///                                  to the analytics file in the data folder
///
/// With `adverts` Skipped (a desktop, which has no advert network) nothing stands for an advert:
/// "ShowInterstitial" answers "onAdClosed" at once, and "ShowRewardedVideo" answers
/// "onRewardedVideoCompleted" at once while a placard that takes no taps says the reward comes
/// without an advert; "onRewardedVideoAdClosed" follows when the placard goes. Events are written
/// all the same.
///
/// Answers are event texts {"eventName": ..., "msg": ...} posted to the bridge's queue for the
/// scene object `answerTo`, as the Android side sends them. Any other class, method or number of
/// arguments fails the call, as a missing Java method would.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/android/android.h"

namespace engine {
class Scene;
}

namespace engine::android {

/// How a shown advert looks.
enum class Adverts {
  /// An overlay over the whole window, as a phone's advert covers the game.
  Overlay,
  /// None: interstitials are skipped and rewarded videos are granted at once.
  Skipped,
};

struct StandInDesc {
  /// The Java class stood in for (fully qualified, with dots).
  std::string className;
  /// The scene object the answers go to.
  std::string answerTo;
  /// Where the analytics file goes.
  std::string dataDir;
  /// Seconds a rewarded video plays before it counts as watched.
  float videoSeconds = 3.0f;
  /// Seconds after which an interstitial closes by itself.
  float interstitialSeconds = 4.0f;
  Adverts adverts = Adverts::Overlay;
  /// Seconds the placard of a skipped rewarded video stays up.
  float placardSeconds = 1.5f;
  /// Bytes the analytics file grows to before it is moved to kOlderEventsFile (replacing that
  /// one), so the two never take more than twice this.
  std::size_t eventsFileBytes = 512 * 1024;
};

/// The analytics file's name in the data folder.
constexpr const char* kEventsFile = "analytics.jsonl";
/// The analytics file's earlier events, once it reached StandInDesc::eventsFileBytes.
constexpr const char* kOlderEventsFile = "analytics.1.jsonl";

/// A stand-in showing its overlays in `scene` and answering through `answers`.
std::unique_ptr<Backend> makeDesktopStandIn(Scene& scene, std::shared_ptr<MessageQueue> answers,
                                            StandInDesc desc);

}  // namespace engine::android
