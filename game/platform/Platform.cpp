#include "game/platform/Platform.h"

#include <charconv>

#include "engine/android/android.h"
#include "engine/net/http.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/SDKManager.h"
#include "game/shooting/Gun.h"

namespace game {

void RegisterPlatformComponents() {
  RegisterSDKManager();
  GunMilestones::checkSuccess = [](int level, int step) {
    InfoCollect::GetInstance().checkSuccess(level, step);
  };
  GunMilestones::checkFail = [](int level, int step) {
    InfoCollect::GetInstance().checkFail(level, step);
  };
}

void RegisterPlatformScriptVerbs(ScriptPlayer& player, engine::android::Bridge& bridge) {
  player.AddVerb("android", [&bridge](const std::vector<std::string>& args) -> std::string {
    if (args.empty()) return "android takes <method> [event text]";
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    if (!bridge.messages()->post({SDKManager::OBJECT_NAME, args[0], std::move(text)}))
      return "the Android side's message for " + args[0] + " was refused";
    return "";
  });
  // Game time in a headless run races ahead of the network; tests settle it before they rely on
  // an answer, so what they see does not hang on how fast the machine is.
  player.AddVerb("settle", [](const std::vector<std::string>& args) -> std::string {
    if (!args.empty()) return "settle takes nothing";
    if (!engine::net::settleAll(10000))
      return "the network requests did not end within 10 s of real time";
    return "";
  });
  player.AddVerb("sdk", [](const std::vector<std::string>& args) -> std::string {
    SDKManager& sdk = SDKManager::GetInstance();
    const std::string operation = args.empty() ? "" : args[0];
    if (operation == "ShowRewardedVideo" && args.size() == 2) {
      int kind = 0;
      const auto [end, bad] =
          std::from_chars(args[1].data(), args[1].data() + args[1].size(), kind);
      if (bad != std::errc() || end != args[1].data() + args[1].size())
        return "the video kind '" + args[1] + "' is not a number";
      sdk.ShowRewardedVideo(kind);
    } else if (operation == "ShowInterstitial" && args.size() == 1) {
      sdk.ShowInterstitial();
    } else if (operation == "LoadInterstitial" && args.size() == 1) {
      sdk.LoadInterstitial();
    } else if (operation == "LoadRewardedVideoAd" && args.size() == 1) {
      sdk.LoadRewardedVideoAd();
    } else {
      return "sdk takes ShowRewardedVideo <kind>, ShowInterstitial, LoadInterstitial or "
             "LoadRewardedVideoAd";
    }
    return "";
  });
}

}  // namespace game
