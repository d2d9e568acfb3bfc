/*
 * Gives each notice a distinct whole number, so that senders and receivers agree on an id without
 * knowing each other, with two lookups between an id and its constant's name. The struct holds no
 * state.
 */
#pragma once
/// The notice ids: the shared vocabulary of every part of the game.

#include <string_view>

namespace game {

struct NoticeConfig {
  // Ids start at 1 because IdOf returns 0 for an unknown name; a notice numbered 0 could not be
  // told from that.
  static constexpr int NOTICE_SHOOT = 1;
  static constexpr int NOTICE_HIT_THE_TARGET = 2;
  static constexpr int NOTICE_HIT_THE_OBSTACLE = 3;
  static constexpr int NOTICE_PAUSE_OBSTACLE = 4;
  static constexpr int NOTICE_RESUME_OBSTACLE = 5;
  static constexpr int NOTICE_DESTROY_BULLET = 6;
  static constexpr int NOTICE_CHANGE_PLAYER_INFO = 7;
  static constexpr int NOTICE_CHANGE_TARGET = 8;
  static constexpr int NOTICE_CHANGE_GUN = 9;
  static constexpr int NOTICE_RESET_CURRENT_LEVEL = 10;
  static constexpr int NOTICE_GOTO_NEXT_LEVEL = 11;
  static constexpr int NOTICE_GOTO_SUCCESS_PAGE = 12;
  static constexpr int NOTICE_ACHIEVEMENT_REWARD = 13;
  static constexpr int NOTICE_ACHIEVEMENT_REWARD2 = 14;
  static constexpr int NOTICE_UNLOCK_GUN = 15;
  static constexpr int NOTICE_UNLOCK_TARGET = 16;
  // This and the next constant lack the NOTICE_ prefix, so a lookup by name has to use
  // "RANDOM_PICK_BOX" as it stands.
  static constexpr int RANDOM_PICK_BOX = 17;
  static constexpr int RANDOM_PICK_BOX_NEXT = 18;
  static constexpr int NOTICE_SET_SELECTBOX = 19;
  static constexpr int NOTICE_PREPARE_NEXT_LEVEL_AND_STEP = 20;
  static constexpr int NOTICE_CHANGE_COLOR = 21;
  static constexpr int NOTICE_SHAKE_CAMERA = 22;
  static constexpr int NOTICE_CLEAR_ALL_OBSTACLES = 23;
  // Not posted when a document fails to load or the playable check finds a fault, so code that
  // waits for it should also look at GameDataManager::LoadsFailed.
  static constexpr int NOTICE_LOAD_CONFIG_ASYNC_COMPLETE = 24;
  static constexpr int NOTICE_GOTO_GOLD_LEVEL_AND_STEP = 25;
  static constexpr int NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP = 26;
  static constexpr int NOTICE_GOTO_GOLD_SUCCESS_PAGE = 27;
  static constexpr int NOTICE_FLY_GOLD = 28;
  static constexpr int NOTICE_FLY_GOLD_IN_HUD = 29;
  static constexpr int NOTICE_PLAY_GOLD_SOUND = 30;
  static constexpr int NOTICE_PLAY_NOHIT_SOUND = 31;
  static constexpr int NOTICE_PLAY_HIT_SOUND = 32;
  static constexpr int NOTICE_PLAY_FINISH = 33;
  static constexpr int NOTICE_RESET_NEXT_FIRE_TIME = 34;
  static constexpr int NOTICE_PLAY_CHANGE_TG = 35;
  static constexpr int NOTICE_PLAY_BUTTON = 36;
  // The numbers 37, 38 and 41 are not used here. The 43 constants therefore run up to 46, and a
  // loop over ids cannot take their count as its upper bound.
  static constexpr int NOTICE_SHOP_VIDEO_COMPLETE = 39;
  static constexpr int NOTICE_ACHIEVE_VIDEO_COMPLETE = 40;
  static constexpr int NOTICE_SHOW_TOP_PROGRESS = 42;
  static constexpr int NOTICE_SHOW_INTERSTITAL_CLOSE = 43;
  static constexpr int NOTICE_VIDEO_TO_RELOAD = 44;
  static constexpr int NOTICE_ALL_DONE = 45;
  static constexpr int NOTICE_SHOW_RIGHTBUTTONS = 46;

  /// The constant's name of a notice id ("NOTICE_SHOOT"), or "" for an unknown id.
  static std::string_view NameOf(int id);
  /// The id of a constant's name, or 0 when no notice has that name.
  static int IdOf(std::string_view name);
};

}  // namespace game
