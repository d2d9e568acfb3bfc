#include "game/ui/ItemAchievement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/scene/object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/core/DataManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ScreenParts.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::Text;
using screen_parts::SetShown;

constexpr const char* kWhere = "Prefabs/UI/achievement/item_achievement";

// The goal whose double-claim button asked for the rewarded video last. Only it claims when a
// video completes, so one video pays one goal.
engine::Handle<ItemAchievement>& VideoAsker() {
  static engine::Handle<ItemAchievement> asker;
  return asker;
}

}  // namespace

// The order matters: Bind adds listeners only to buttons already found, and SetData writes texts
// only once FindChildren has run.
void ItemAchievement::onStart() {
  FindChildren();
  Bind();
  SetData(_data);
}

void ItemAchievement::onDisable() {
  _subscriptions.clear();
}

void ItemAchievement::Bind() {
  if (!_subscriptions.empty()) return;
  if (Button* claim = _btn_reward.get())
    _subscriptions.push_back(claim->onClick().subscribe(*this, &ItemAchievement::OnBtnRewardClick));
  if (Button* twice = _btn_reward2.get())
    _subscriptions.push_back(
        twice->onClick().subscribe(*this, &ItemAchievement::OnBtnReward2Click));
  _subscriptions.push_back(NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::NOTICE_ACHIEVE_VIDEO_COMPLETE,
      NoticeDataListener(this, &ItemAchievement::doubleAchieve)));
}

void ItemAchievement::FindChildren() {
  const engine::Object* self = &object();
  _text_desc = screen_parts::Widget<Text>(self, "text_desc", "Text", kWhere);
  _text_num = screen_parts::Widget<Text>(self, "text_num", "Text", kWhere);
  _btn_reward = screen_parts::Widget<Button>(self, "btn_reward", "Button", kWhere);
  _btn_reward2 = screen_parts::Widget<Button>(self, "btn_reward2", "Button", kWhere);
  claimed = screen_parts::Child(self, "img_claimed", kWhere);
  // Set even when a child is missing, so each use of a widget tests its handle.
  _found = true;
}

void ItemAchievement::SetData(const ItemAchievementData& data) {
  // onStart passes `_data` itself, and this self-assignment leaves the record unchanged.
  _data = data;
  if (!_found) return;
  if (Text* desc = _text_desc.get()) desc->setText(_data.desc);
  if (Text* num = _text_num.get()) num->setText(std::to_string(_data.num));
}

void ItemAchievement::OnBtnRewardClick() {
  Claim(1);
}

void ItemAchievement::OnBtnReward2Click() {
  // A video that cannot be shown is not waited for: the goal keeps both its buttons.
  VideoAsker() = nullptr;
  if (SDKManager::GetInstance().ShowRewardedVideo(SDKManager::TYPE_DOUBLE_ACHIEVEMENT))
    VideoAsker() = this;
  // Sent for the press itself, whether or not a video could be shown.
  InfoCollect::GetInstance().clickSend("Double_Claim");
}

void ItemAchievement::doubleAchieve(int, const std::any&) {
  if (VideoAsker().get() != this) return;
  // Cleared before the claim, so another completion notice without a new request pays nothing.
  VideoAsker() = nullptr;
  Claim(2);
}

void ItemAchievement::Claim(int factor) {
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // A goal pays once: a video that completes after the plain claim was taken pays nothing.
  if (player.checkClaimed(_data.id)) {
    Logger::LogWarning("achievement {} is claimed already; nothing is paid", _data.id);
    return;
  }
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  if (factor == 2)
    bus.Post<NoticeConfig::NOTICE_ACHIEVEMENT_REWARD2>(_data.id, _data);
  else
    bus.Post<NoticeConfig::NOTICE_ACHIEVEMENT_REWARD>(_data.id, _data);
  player.popY = -50;
  {
    // The reward and its claim are one commit: a kill pays both or neither.
    const auto commit = DataManager::Transaction();
    // Twice a reward near the int limit is held there, as all gold is, instead of wrapping.
    player.AddGold(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{factor} * _data.num, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max())));
    player.saveClaimedID(_data.id);
  }
  SetShown(_btn_reward, false);
  SetShown(_btn_reward2, false);
  bus.Notify(NoticeConfig::NOTICE_PLAY_GOLD_SOUND);
  SetShown(claimed.get(), true);
  sendClaim(_data.id);
}

// Goal 3 sends "Claim_3", while goal 2 sends nothing. Plain and double claims send the same event.
void ItemAchievement::sendClaim(int id) {
  if (id == 1 || id == 3 || id == 5 || id == 10)
    InfoCollect::GetInstance().clickSend(fmt::format("Claim_{}", id));
}

}  // namespace game
