/*
 * Carries calls and answers between the game and the Android side. Outgoing calls first pass Skip,
 * which stops them in test mode or on the stand-by object, and then go through
 * CallAndroidStaticFunc. Answers come in through receiveMessage, are reduced to an event name by
 * EventName, and leave as notices for the screens. The running component registers itself in
 * onStart; until then GetInstance hands out the stand-by.
 */
#include "game/platform/SDKManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/android/android.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/platform/InfoCollect.h"

namespace game {
namespace {

// A plain pointer that owns nothing, so onDestroy has to clear it before the component is gone.
SDKManager*& instance() {
  static SDKManager* running = nullptr;
  return running;
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// The event name of an answer from the Android side; none when the text is blank or not an
// event text.
std::optional<std::string> EventName(std::string_view param, std::string_view entry) {
  // Blank text is dropped without a warning here; text that has no usable event name is logged
  // below.
  if (Blank(param)) return std::nullopt;
  const std::string where = fmt::format("SDKManager.{}", entry);
  const std::optional<nlohmann::json> event = engine::android::readObject(param, where);
  if (!event) return std::nullopt;
  const auto name = event->find("eventName");
  if (name == event->end() || !name->is_string()) {
    Logger::LogWarning("{}: ignored an event text without a text \"eventName\"", where);
    return std::nullopt;
  }
  // The message is only for the log, so a little of it is enough.
  const auto msg = event->find("msg");
  const std::string note = msg != event->end() && msg->is_string() ? msg->get<std::string>() : "";
  Logger::Log("--- {} {} {}", where, name->get<std::string>(),
              std::string_view(note).substr(0, 120));
  return name->get<std::string>();
}

// any_cast matches the exact type only, so each accepted text type is tried in turn. Anything else
// gives an empty view, which EventName then ignores as blank. The view borrows from the argument
// and must not be kept beyond it.
std::string_view TextOf(const std::any& argument) {
  if (const auto* text = std::any_cast<std::string>(&argument)) return *text;
  if (const auto* view = std::any_cast<std::string_view>(&argument)) return *view;
  if (const auto* chars = std::any_cast<const char*>(&argument); chars && *chars) return *chars;
  return {};
}

void Post(int notice) {
  NoticeDispatcher::GetInstance().Notify(notice);
}

}  // namespace

// The stand-by is never stored in instance(), so it can't keep a real component from registering
// later. Callers should ask again each time, since a reference taken early stays with the
// stand-by.
SDKManager& SDKManager::GetInstance() {
  if (instance()) return *instance();
  static SDKManager standBy = [] {
    SDKManager made;
    made._standBy = true;
    return made;
  }();
  return standBy;
}

void SDKManager::ResetInstance() {
  instance() = nullptr;
}

// The first component to start wins; a later one returns before becoming persistent or calling
// OnInit, so the Android side is not initialised a second time by a duplicate.
void SDKManager::onStart() {
  if (instance()) return;
  object().setPersistent(true);
  instance() = this;
  OnInit();
}

// The comparison keeps a duplicate's destruction from unregistering the running component.
void SDKManager::onDestroy() {
  if (instance() == this) instance() = nullptr;
}

bool SDKManager::receiveMessage(std::string_view method, const std::any& argument) {
  if (method == "OnInterstitialEvent") {
    OnInterstitialEvent(TextOf(argument));
    return true;
  }
  if (method == "OnRewardedVideoEvent") {
    OnRewardedVideoEvent(TextOf(argument));
    return true;
  }
  return false;
}

// Test mode skips silently, whereas the stand-by also logs a warning, as a call made then came too
// early.
bool SDKManager::Skip(std::string_view call) const {
  if (_standBy)
    Logger::LogWarning("--- SDKManager.{}: the adverts bridge has not started; not sent", call);
  return IS_TEST || _standBy;
}

bool SDKManager::CallAndroidStaticFunc(std::string_view name, std::span<const std::string> args) {
  if (!GameContext::android) {
    Logger::LogError("--- SDKManager.{}: there is no Android side to call", name);
    return false;
  }
  return GameContext::android->callStatic(ANDROID_CLASS, name, args);
}

void SDKManager::OnInit() {
  if (Skip("OnInit")) return;
  const std::string id[] = {DeviceInfo::GetDeviceID()};
  CallAndroidStaticFunc("OnInit", id);
}

void SDKManager::LoadInterstitial() {
  if (Skip("LoadInterstitial")) return;
  CallAndroidStaticFunc("LoadInterstitial", {});
}

void SDKManager::ShowInterstitial() {
  if (Skip("ShowInterstitial")) return;
  // Reported before the call, so the event counts attempts to show, whether or not the call below
  // succeeds.
  InfoCollect::GetInstance().clickSend("Show_Interstitial");
  CallAndroidStaticFunc("ShowInterstitial", {});
}

void SDKManager::LoadRewardedVideoAd() {
  if (Skip("LoadRewardedVideoAd")) return;
  CallAndroidStaticFunc("LoadRewardedVideoAd", {});
}

bool SDKManager::ShowRewardedVideo(int type) {
  if (Skip("ShowRewardedVideo")) return false;
  if (!CallAndroidStaticFunc("ShowRewardedVideo", {})) return false;
  // Set only once the call is accepted, so a failed request leaves the type of the earlier video
  // in place for its answer in OnRewardedVideoEvent.
  adType = type;
  return true;
}

void SDKManager::SendEvent(const std::string& name, const StringDictionary& dict) {
  if (Skip("SendEvent")) return;
  const std::string args[] = {name, Utils::Dictionary2String(dict)};
  CallAndroidStaticFunc("SendEvent", args);
}

void SDKManager::OnInterstitialEvent(std::string_view param) {
  // EventName may return no value, which compares unequal to any text, so an ignored answer posts
  // nothing.
  if (EventName(param, "OnInterstitialEvent") == "onAdClosed")
    Post(NoticeConfig::NOTICE_SHOW_INTERSTITAL_CLOSE);
}

void SDKManager::OnRewardedVideoEvent(std::string_view param) {
  const std::optional<std::string> name = EventName(param, "OnRewardedVideoEvent");
  if (name == "onRewardedVideoCompleted") {
    // The answer doesn't say what the video was for, so adType from the last accepted
    // ShowRewardedVideo decides: TYPE_GAIN_GOLD posts the shop notice, TYPE_DOUBLE_ACHIEVEMENT the
    // achievement one, and other types post nothing.
    if (adType == TYPE_GAIN_GOLD)
      Post(NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE);
    else if (adType == TYPE_DOUBLE_ACHIEVEMENT)
      Post(NoticeConfig::NOTICE_ACHIEVE_VIDEO_COMPLETE);
  } else if (name == "onRewardedVideoAdClosed") {
    Post(NoticeConfig::NOTICE_VIDEO_TO_RELOAD);
  }
}

void RegisterSDKManager() {
  engine::component_kinds::add("SDKManager", [](engine::Object& object, const nlohmann::json& data,
                                                const engine::ReadContext&) {
    // IS_TEST has to be set before onStart runs, because OnInit already consults it through Skip.
    // Data without the key gives false, so calls are sent.
    object.addComponent<SDKManager>().IS_TEST = engine::json::boolean(data, "IS_TEST", false);
    return true;
  });
}

}  // namespace game
