#pragma once
/// One goal of the achievements screen: its record, and the behaviour on the goal's object that
/// shows it and pays its reward once, either claimed at once or claimed twice over after a
/// rewarded video that this goal asked for.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/subscription.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

struct ItemAchievementData {
  /// The goal's position in the reward file's "data", counted from 0; claims are stored by it.
  std::int32_t id = 0;
  /// The same position.
  std::int32_t index = 0;
  std::string desc;
  /// Gold paid by a claim; a double claim pays twice this.
  std::int32_t num = 0;
};

class ItemAchievement : public engine::Behaviour {
 public:
  std::string_view kindName() const override { return "ItemAchievement"; }

  /// Stores `data`; the texts follow once the goal has found its children.
  void SetData(const ItemAchievementData& data);

  /// Claims the reward.
  void OnBtnRewardClick();
  /// Asks for a rewarded video; when it completes, this goal claims twice its reward.
  void OnBtnReward2Click();
  /// NOTICE_ACHIEVE_VIDEO_COMPLETE: the double claim, for the goal that asked for the video.
  void doubleAchieve(int tag, const std::any& data);
  /// The analytics event of a claim, for the goals that have one.
  static void sendClaim(int id);

 protected:
  void onStart() override;
  void onDisable() override;

 private:
  void FindChildren();
  void Bind();
  void Claim(int factor);

  ItemAchievementData _data;
  engine::Handle<engine::ui::Text> _text_desc;
  engine::Handle<engine::ui::Text> _text_num;
  engine::Handle<engine::ui::Button> _btn_reward;
  engine::Handle<engine::ui::Button> _btn_reward2;
  engine::Handle<engine::Object> claimed;

  bool _found = false;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game
