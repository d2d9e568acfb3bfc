#pragma once
/// The analytics events: the game's notable moments (start-up, first play, the milestone steps
/// of the first three levels passed or failed, shop and achievement buttons, interstitials)
/// sent by name to the Android side through SDKManager, and forgotten.

#include <string>
#include <string_view>

#include "engine/time/sequence.h"

namespace game {

class InfoCollect {
 public:
  /// The singleton, created on first use.
  static InfoCollect& GetInstance();
  /// Drops the singleton (between tests).
  static void ResetInstance();

  /// The milestone steps (level, step): every step 1 to 5 of levels 1 to 3.
  static constexpr int levels[15][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5},
                                        {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5},
                                        {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}};

  /// The name of the last milestone event sent; "" before the first.
  std::string str;

  /// Sends the event `name` with the one parameter "EventName_<name>" = `name`.
  void clickSend(std::string_view name);
  /// Sends "Lv<level>_<step>Pass" when (level, step) is a milestone step.
  void checkSuccess(int level, int step);
  /// Sends "Lv<level>_<step>Fail" when (level, step) is a milestone step.
  void checkFail(int level, int step);

  /// The start-up events "af_open", "af_Login" and "af_RoleLogin", 0.2 s after it starts.
  static engine::Sequence SendStartEvents();
  /// The first-play report: 0.2 s after it starts, if the player has never played,
  /// "af_Create_role" is sent and "firstGame" = 1 stored.
  static engine::Sequence SendFirstGame();

 private:
  void checkMilestone(int level, int step, std::string_view outcome);
};

class DeviceInfo {
 public:
  /// The device's unique id; asked once more when the first asking fails, and "" (logged) when
  /// that fails too.
  static std::string GetDeviceID();
  /// Seconds one vibration lasts.
  static constexpr float VIBRATION_SECONDS = 0.2f;
  /// Vibrates the device once (logged only, where the game has no device services).
  static void Vibrate();
};

}  // namespace game
