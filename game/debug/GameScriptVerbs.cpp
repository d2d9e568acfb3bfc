#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "engine/android/android.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptVerbs.h"
#include "game/platform/SDKManager.h"

namespace game {
namespace {

/// The HUD's rule for a tap on the shoot button, for the script's taps: accepted when the clock
/// has passed the next fire time and the stage allows shooting; the next fire time also moves on
/// whenever the stage begins a step.
class ShotRule {
 public:
  ShotRule()
      : _reset(NoticeDispatcher::GetInstance().Subscribe(
            NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME,
            NoticeDataListener(this, &ShotRule::OnNoticeResetNextFire))) {}
  ShotRule(const ShotRule&) = delete;
  ShotRule& operator=(const ShotRule&) = delete;

  /// "" when accepted, else why not.
  std::string Tap(int tag) {
    const float now = Now();
    if (!(now > _nextFire)) return "fire rate";
    if (!SystemConfig::canShoot) return "canShoot";
    _nextFire = now + SystemConfig::fireRate;
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, tag);
    return "";
  }
  void OnNoticeResetNextFire(int, const std::any&) { _nextFire = Now() + SystemConfig::fireRate; }

 private:
  static float Now() {
    return GameContext::scene ? static_cast<float>(GameContext::scene->clock().time) : 0.0f;
  }
  /// Game seconds, single precision as the HUD keeps it.
  float _nextFire = 0.0f;
  engine::Subscription _reset;
};

}  // namespace

ScriptPlayer::Verb ShootVerb() {
  auto rule = std::make_shared<ShotRule>();
  return [rule](const std::vector<std::string>& args) -> std::string {
    int tag = 0;
    if (args.size() != 1) return "shoot takes <tag>: 0 plain, 1 super";
    const std::string& word = args.front();
    const auto [end, bad] = std::from_chars(word.data(), word.data() + word.size(), tag);
    if (bad != std::errc() || end != word.data() + word.size() || tag < 0 || tag > 1)
      return "the shot tag '" + word + "' is not 0 or 1";
    const std::string refused = rule->Tap(tag);
    if (!refused.empty())
      if (HeadlessTrace* trace = HeadlessTrace::Current())
        trace->Write({{"shotRefused", {{"tag", tag}, {"by", refused}}}});
    return "";
  };
}

void RegisterShootingScriptVerbs(ScriptPlayer& player) {
  player.AddVerb("shoot", ShootVerb());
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
