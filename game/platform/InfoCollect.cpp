/*
 * Sends named analytics events and wraps two device services. The start-up and first-play
 * sequences and the milestone checks all end in clickSend, which builds the parameter dictionary
 * and passes it to SDKManager. No result comes back to the caller.
 */
#include "game/platform/InfoCollect.h"

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "engine/device/device.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"

namespace game {
namespace {
std::unique_ptr<InfoCollect>& instance() {
  static std::unique_ptr<InfoCollect> made;
  return made;
}
}  // namespace

InfoCollect& InfoCollect::GetInstance() {
  if (!instance()) instance() = std::make_unique<InfoCollect>();
  return *instance();
}

void InfoCollect::ResetInstance() {
  instance().reset();
}

engine::Sequence InfoCollect::SendStartEvents() {
  co_await engine::waitSeconds(0.2f);
  // Fetched after the wait, since ResetInstance may have dropped an earlier instance in the
  // meantime.
  InfoCollect& events = GetInstance();
  events.clickSend("af_open");
  events.clickSend("af_Login");
  events.clickSend("af_RoleLogin");
}

engine::Sequence InfoCollect::SendFirstGame() {
  co_await engine::waitSeconds(0.2f);
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  if (!player.firstTimeGame()) co_return;
  GetInstance().clickSend("af_Create_role");
  // Stored after the event is sent, so a run that stops between the two reports again next time
  // instead of losing the event.
  player.saveFirstTimeGame();
}

void InfoCollect::clickSend(std::string_view name) {
  const StringDictionary dict{{fmt::format("EventName_{}", name), std::string(name)}};
  Logger::Log("--- clickSend {}", Utils::Dictionary2String(dict));
  SDKManager::GetInstance().SendEvent(std::string(name), dict);
}

void InfoCollect::checkSuccess(int level, int step) {
  checkMilestone(level, step, "Pass");
}

void InfoCollect::checkFail(int level, int step) {
  checkMilestone(level, step, "Fail");
}

// Looks the pair up in the levels table: (2, 3) with "Pass" sends "Lv2_3Pass", while (4, 1)
// matches no row, sends nothing and leaves str as it was.
void InfoCollect::checkMilestone(int level, int step, std::string_view outcome) {
  for (const auto& row : levels) {
    if (row[0] != level || row[1] != step) continue;
    str = fmt::format("Lv{}_{}{}", level, step, outcome);
    clickSend(str);
    return;
  }
}

std::string DeviceInfo::GetDeviceID() {
  if (!GameContext::device) {
    Logger::LogError("--- GetDeviceID: the game has no device services; no device id");
    return "";
  }
  std::optional<std::string> id = GameContext::device->uniqueId();
  // Only a missing id is asked for again; an empty string from the device counts as an answer.
  if (!id) id = GameContext::device->uniqueId();
  if (!id) Logger::LogError("--- GetDeviceID: the device gave no id, twice");
  return id.value_or("");
}

void DeviceInfo::Vibrate() {
  Logger::Log("--- vibrate");
  if (GameContext::device) GameContext::device->vibrate(VIBRATION_SECONDS);
}

}  // namespace game
