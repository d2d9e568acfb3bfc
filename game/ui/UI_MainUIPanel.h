#pragma once
/// The main HUD: the screen that stays open beneath every other one for the whole game.
///
/// It carries the shoot button (one tap, one shot, no faster than SystemConfig::fireRate and only
/// while SystemConfig::canShoot), the super-shot button that charges on target hits and, while
/// the remote switch forbids shooting, keeps its charge instead of firing, the gold and
/// score counters, the current and next level numbers with five step markers, a settings panel
/// with sound and vibration switches, and two right buttons that open the achievements screen and
/// the shop. It plays the game's event sounds when asked by notice, flies a coin to the gold
/// counter on NOTICE_FLY_GOLD_IN_HUD, and some frames after it opens starts the remote switch
/// request and the first preloading of adverts.
///
/// In a bonus level a banner stands on the strip in place of the step markers; the next level
/// number never passes the last level played. A record that has never scored shows a pulsing
/// shoot hint on its first step until the first shot; a caption under the super-shot button says
/// how far it has charged; the Tasks button carries a dot while a goal can be claimed.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/MainUI"; a missing one
/// is logged and that part of the HUD does nothing. Button handlers and notice listeners live
/// exactly while the screen is shown.

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/core/FrameSteps.h"
#include "game/ui/UIBase.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class UI_MainUIPanel : public UIBase, public engine::Tracked {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/MainUI";
  /// One charge step of the super shot: this many 60 Hz frames of game time, each adding
  /// CHARGE_PER_FRAME to the fill, so six whole steps make it ready. The frames here are always
  /// 60 Hz frames counted from game time (FrameSteps), whatever the screen's refresh rate.
  static constexpr int CHARGE_FRAMES = 10;
  static constexpr float CHARGE_PER_FRAME = 0.0167f;
  /// Degrees the ready super-shot button turns about its z axis in each 1/60 s.
  static constexpr float SPIN_DEGREES = 3.0f;
  /// Frames after which the remote switch request starts, the adverts are first preloaded, and
  /// the count stops.
  static constexpr int REMOTE_SWITCH_FRAME = 120;
  static constexpr int PRELOAD_ADVERTS_FRAME = 240;
  static constexpr int SCHEDULE_FRAMES = 250;
  /// Seconds a flying coin takes to reach the gold icon, and lives.
  static constexpr float FLY_SECONDS = 0.2f;
  /// Seconds of one beat of the first-run hint's pulse.
  static constexpr float HINT_BEAT_SECONDS = 0.9f;

  explicit UI_MainUIPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Makes the root from the template, finds the widgets, adds the audio player, loads the six
  /// clips, refreshes, and shows the screen.
  void OnInit() override;
  /// Binds the buttons and notices (once, however often it is shown) and starts the first-game
  /// report.
  void OnShow(int tag, const std::any& data) override;
  /// Drops the subscriptions OnShow made.
  void OnHide(int tag, const std::any& data) override;
  /// Redraws gold, score, level numbers and step markers from the player record; the arguments
  /// are ignored.
  void OnRefreshData(int tag, const std::any& data) override;
  /// The start-up schedule, the spin of the ready super shot, then the charge step.
  void OnFrameUpdate(float time, float delta) override;
  /// Drops the subscriptions, then destroys the root.
  void OnDestroy() override;

  /// Game seconds after which the next shot is accepted.
  float NextFire() const { return nextFire; }
  /// Whether the super shot is ready: its button spins and takes a tap.
  bool SuperShotReady() const { return _rotateSuperShoot; }

  /// Whether the right buttons are shown (judged by the shop button).
  bool rightButtonShow() const;
  /// Tag 1 shows the two right buttons; any other tag hides them. Also NOTICE_SHOW_RIGHTBUTTONS.
  void setRightButtons(int tag, const std::any& data);

 private:
  void FindWidgets(engine::Object& root);
  void LoadClips();
  void Bind();
  /// The shot rule without the notice: true, with nextFire moved on, when a shot may go now.
  bool AcceptShot();
  float Now() const;
  /// Plays `clip` on the one audio player when sound is on.
  void Play(const std::shared_ptr<const engine::AudioClip>& clip);
  void SetSuperShootOverlay(bool shown);
  /// The strip: the step markers in an ordinary level, the bonus banner in a bonus level.
  void ShowStrip();
  /// The caption under the super-shot button: how far it has charged, or that it is ready.
  void ShowSuperCaption();
  void PulseHint();
  void HideHint();
  /// The Tasks button's dot: shown while a goal can be claimed.
  void ShowRewardDot();
  void Charge();
  void Spin(float delta);
  void ShowSwitches();

  using ButtonHandler = void (UI_MainUIPanel::*)();
  using NoticeHandler = void (UI_MainUIPanel::*)(int, const std::any&);
  struct ButtonBinding {
    engine::Handle<engine::ui::Button> UI_MainUIPanel::*button;
    ButtonHandler handler;
  };
  struct NoticeBinding {
    int id;
    NoticeHandler handler;
  };
  /// The nine buttons and fifteen notices bound while the screen is shown.
  static const std::array<ButtonBinding, 9> kButtons;
  static const std::array<NoticeBinding, 15> kNotices;

  // Buttons.
  void OnBtnShootClick();
  void superShoot();
  void OnBtnSettingClick();
  void OnBtnTaskClick();
  void OnBtnPropClick();
  void vibrationOn();
  void vibrationOff();
  void soundOn();
  void soundOff();

  // Notices.
  void flyGold(int tag, const std::any& data);
  void playGoldSound(int tag, const std::any& data);
  void playNohit(int tag, const std::any& data);
  void playHit(int tag, const std::any& data);
  void playFinish(int tag, const std::any& data);
  void playChange(int tag, const std::any& data);
  void playButton(int tag, const std::any& data);
  void OnNoticeResetNextFire(int tag, const std::any& data);
  void drawTopProgress(int tag, const std::any& data);
  void preLoadInter(int tag, const std::any& data);
  void preLoadVideo(int tag, const std::any& data);
  /// A goal was claimed: the Tasks dot is looked at again once the claim is stored.
  void OnGoalClaimed(int tag, const std::any& data);

  engine::Handle<engine::ui::Text> _text_gold;
  engine::Handle<engine::ui::Text> _text_score;
  /// The "done" marks of the five steps; index 0 is the first step.
  std::array<engine::Handle<engine::Object>, 5> _steps;
  engine::Handle<engine::ui::Button> _btn_setting;
  engine::Handle<engine::ui::Button> _btn_task;
  engine::Handle<engine::ui::Button> _btn_prop;
  engine::Handle<engine::ui::Button> _btn_shoot;
  engine::Handle<engine::ui::Button> _btn_vibration_on;
  engine::Handle<engine::ui::Button> _btn_sound_on;
  engine::Handle<engine::ui::Button> _btn_vibration_off;
  engine::Handle<engine::ui::Button> _btn_sound_off;
  engine::Handle<engine::Object> settingOption;
  /// Game seconds; the next shot is accepted only after it.
  float nextFire = 0.0f;
  engine::Handle<engine::ui::Text> _cur_text_level;
  engine::Handle<engine::ui::Text> _next_text_level;
  engine::Handle<engine::ui::Image> _img_moving_gold;
  engine::Handle<engine::AudioSource> _audioS;
  std::shared_ptr<const engine::AudioClip> goldSound, nohitSound, hitSound, finishSound, changeTG,
      buttonSound;
  engine::Handle<engine::ui::Image> _img_gold;
  engine::Handle<engine::ui::Button> _superShoot;
  /// The super-shot button's own image; its fill amount is the charge.
  engine::Handle<engine::ui::Image> _superShootImg;
  /// Ready: the button spins and takes a tap.
  bool _rotateSuperShoot = false;
  /// A charge step is running.
  bool _addSuperShootFillMount = false;
  std::int32_t timeCount = 0;
  std::int32_t ccc = 0;
  FrameSteps _frames;

  /// The "current" marks of the five steps, shown on the step being played.
  std::array<engine::Handle<engine::Object>, 5> _stepsCurrent;
  /// Degrees the ready super shot has turned; it also drives a gentle pulse, since the UI is
  /// drawn without rotation.
  float _spin = 0.0f;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;

  /// The step markers' own objects, hidden in a bonus level, and the banner shown instead.
  std::array<engine::Handle<engine::Object>, 5> _stepMarkers;
  engine::Handle<engine::Object> _bonusBanner;
  engine::Handle<engine::Object> _hintShoot;
  engine::Handle<engine::ui::Text> _text_super;
  engine::Handle<engine::Object> _rewardDot;
  bool _hintUntilShot = false;
  /// The goals are read again on the next frame update (a claim is stored after its notices).
  bool _rewardCheckDue = true;
};

}  // namespace game
