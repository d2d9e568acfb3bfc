#pragma once
/// The game's one door to the Android side: asks it for adverts (interstitials between levels,
/// rewarded videos that pay) and hands it the analytics events. The Android side answers with
/// event texts on OnInterstitialEvent and OnRewardedVideoEvent, which become notices:
///
///   "onAdClosed"                NOTICE_SHOW_INTERSTITAL_CLOSE
///   "onRewardedVideoCompleted"  NOTICE_SHOP_VIDEO_COMPLETE after a TYPE_GAIN_GOLD video,
///                               NOTICE_ACHIEVE_VIDEO_COMPLETE after a TYPE_DOUBLE_ACHIEVEMENT one
///   "onRewardedVideoAdClosed"   NOTICE_VIDEO_TO_RELOAD
///
/// An event text is a JSON object {"eventName": ..., "msg": ...}; a blank one is ignored
/// without a word, anything else that is not such an object with a warning.

#include <any>
#include <span>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "game/core/Utils.h"

namespace game {

class SDKManager : public engine::Behaviour {
 public:
  /// The rewarded video kinds.
  static constexpr int TYPE_GAIN_GOLD = 2;
  static constexpr int TYPE_DOUBLE_ACHIEVEMENT = 3;
  /// The Android side's class.
  static constexpr const char* ANDROID_CLASS = "com.qzvt.veltrap.LumoSDKManager";
  /// The scene object that carries the bridge; the Android side sends its answers to it.
  static constexpr const char* OBJECT_NAME = "SDKManager";

  /// The bridge that started first. Until one has, a stand-by bridge whose calls go nowhere
  /// and say so in a warning.
  static SDKManager& GetInstance();
  /// Forgets the running bridge (between tests).
  static void ResetInstance();

  /// When true, no call goes to the Android side (set on the scene object).
  bool IS_TEST = false;
  /// The kind of the rewarded video last asked for; 0 before the first.
  int adType = 0;

  /// Hands the Android side the device id.
  void OnInit();
  void LoadInterstitial();
  /// Sends "Show_Interstitial" first.
  void ShowInterstitial();
  void LoadRewardedVideoAd();
  /// Asks for a rewarded video of `type` (TYPE_GAIN_GOLD, TYPE_DOUBLE_ACHIEVEMENT); remembered
  /// in adType once the Android side took the call. False when the call did not go out (test
  /// switch, no bridge, or a failed call, which is logged): no video is coming.
  bool ShowRewardedVideo(int type);
  /// Hands the Android side the event `name` with `dict` in its flat text form.
  void SendEvent(const std::string& name, const StringDictionary& dict);

  /// The Android side's answers (the message argument is the event text).
  void OnInterstitialEvent(std::string_view param);
  void OnRewardedVideoEvent(std::string_view param);

  std::string_view kindName() const override { return "SDKManager"; }

 protected:
  void onStart() override;
  void onDestroy() override;
  bool receiveMessage(std::string_view method, const std::any& argument) override;

 private:
  /// One static call on ANDROID_CLASS; false (logged) when it failed.
  static bool CallAndroidStaticFunc(std::string_view name, std::span<const std::string> args);
  /// Whether the call `call` is to stay in the game: the test switch, or the stand-by bridge.
  bool Skip(std::string_view call) const;

  bool _standBy = false;
};

/// Registers the component kind "SDKManager" (member "IS_TEST", default false).
void RegisterSDKManager();

}  // namespace game
