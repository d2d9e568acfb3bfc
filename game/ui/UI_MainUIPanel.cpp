/*
 * Turns taps and notices into shots, sounds, counters and other screens, and runs the HUD's timed
 * parts from the frame update. OnInit finds the widgets and sets their first state; OnShow binds
 * the two tables of handlers, and OnHide drops them. A hit notice starts a charge step,
 * OnFrameUpdate adds to the fill until the super shot is ready, and a tap on it spends the charge.
 * Plain and super shots pass through the same AcceptShot() gate and share its nextFire time. The
 * reward dot is only marked as due by notices and is redrawn in the next frame update.
 */
#include "game/ui/UI_MainUIPanel.h"
#include "game/core/GameKinds.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/config/ResManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/core/Utils.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/RemoteSwitch.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Debris.h"
#include "game/stage/MoveObject.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_AchievementPanel.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

void StartRemoteSwitch() {
  if (GameContext::sequenceHost)
    GameContext::sequenceHost->startSequence(Get(RemoteSwitch::endpoint));
  else
    Logger::LogWarning("--- Get: nothing to run the fetch on; shooting stays allowed");
}

using screen_parts::SetShown;

// Child and Widget fix the template path for the shared lookups, so what they log about a missing
// child names this template.
engine::Object* Child(const engine::Object* parent, std::string_view name) {
  return screen_parts::Child(parent, name, UI_MainUIPanel::PATH);
}
template <class T>
T* Widget(const engine::Object* parent, std::string_view name, std::string_view kind) {
  return screen_parts::Widget<T>(parent, name, kind, UI_MainUIPanel::PATH);
}

void SetNumber(const engine::Handle<Text>& text, int value) {
  if (Text* t = text.get()) t->setText(std::to_string(value));
}

// A caption from the string table; a table without the key leaves the template's words.
void SetCaption(Text* text, std::string_view key, const std::vector<std::string>& args = {}) {
  if (!text) return;
  std::string caption = I18nManager::GetString(key, args);
  if (!caption.empty()) text->setText(std::move(caption));
}

// The anchored position that puts the pivot of `rect` (a child of `parent`) on `point`, a point
// of the canvas in reference pixels, whatever the anchors and the scales above.
glm::vec2 AnchoredAt(const RectTransform& rect, const RectTransform& parent, glm::vec2 point) {
  const engine::ui::Rect local = parent.rect();
  const engine::ui::Rect onCanvas = parent.canvasRect();
  glm::vec2 scale(1.0f);
  // A parent of no size keeps a scale of 1, because dividing by its size would give no usable
  // number.
  if (!local.empty()) scale = onCanvas.size() / local.size();
  // With stretched anchors the reference point lies between them at the pivot's share; with equal
  // anchors it is simply that anchor.
  const glm::vec2 anchor =
      local.min + local.size() * glm::mix(rect.anchorMin(), rect.anchorMax(), rect.pivot());
  // Example: a parent with local min -50 and size 100, drawn from 100 with size 200, has scale 2.
  // A centre anchor is at local 0, so at 100 + 50 * 2 = 200 on the canvas, and a point at 260
  // gives an anchored position of (260 - 200) / 2 = 30.
  const glm::vec2 anchorOnCanvas = onCanvas.min + (anchor - local.min) * scale;
  return (point - anchorOnCanvas) / scale;
}

// Moves a flying coin from where it starts to the gold icon. UI objects are placed by their
// RectTransform alone, so the coin is moved there rather than by a transform tween.
class FlyingCoin : public engine::Behaviour {
 public:
  FlyingCoin(glm::vec2 from, glm::vec2 to, double start) : _from(from), _to(to), _start(start) {}
  std::string_view kindName() const override { return "FlyingCoin"; }

 protected:
  void onUpdate(float) override {
    auto* rect = object().getComponent<RectTransform>();
    if (!rect) return;
    // Measured from the clock rather than summed from deltas, so the flight takes the same time at
    // any frame rate. The cap at 1 below holds a late frame on the target.
    const double t = (scene().clock().time - _start) / UI_MainUIPanel::FLY_SECONDS;
    // OutQuad starts fast and slows down: at 0.1 s of the 0.2 s flight the coin has covered 0.75
    // of the way.
    const float share = engine::ease(engine::Ease::OutQuad, static_cast<float>(std::min(t, 1.0)));
    rect->setAnchoredPosition(glm::mix(_from, _to, share));
  }

 private:
  // Both ends are anchored positions under the coin's parent, as AnchoredAt() gives them, not
  // points of the canvas.
  glm::vec2 _from;
  glm::vec2 _to;
  double _start;
};

}  // namespace

// Each entry names a handle member and its handler; Bind() reads the handle when the HUD is shown,
// so the table can be shared and constant. The array size must match the entries: a size too large
// would leave empty entries with null pointers at the end.
const std::array<UI_MainUIPanel::ButtonBinding, 9> UI_MainUIPanel::kButtons = {{
    {&UI_MainUIPanel::_btn_shoot, &UI_MainUIPanel::OnBtnShootClick},
    {&UI_MainUIPanel::_superShoot, &UI_MainUIPanel::superShoot},
    {&UI_MainUIPanel::_btn_setting, &UI_MainUIPanel::OnBtnSettingClick},
    {&UI_MainUIPanel::_btn_task, &UI_MainUIPanel::OnBtnTaskClick},
    {&UI_MainUIPanel::_btn_prop, &UI_MainUIPanel::OnBtnPropClick},
    {&UI_MainUIPanel::_btn_vibration_on, &UI_MainUIPanel::vibrationOn},
    {&UI_MainUIPanel::_btn_vibration_off, &UI_MainUIPanel::vibrationOff},
    {&UI_MainUIPanel::_btn_sound_on, &UI_MainUIPanel::soundOn},
    {&UI_MainUIPanel::_btn_sound_off, &UI_MainUIPanel::soundOff},
}};

// These handlers all take a tag and data, even where they ignore them, so one table can hold them.
// Both achievement notices lead to the same handler, since either claim may change the reward dot.
const std::array<UI_MainUIPanel::NoticeBinding, 15> UI_MainUIPanel::kNotices = {{
    {NoticeConfig::NOTICE_CHANGE_PLAYER_INFO, &UI_MainUIPanel::OnRefreshData},
    {NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, &UI_MainUIPanel::flyGold},
    {NoticeConfig::NOTICE_PLAY_GOLD_SOUND, &UI_MainUIPanel::playGoldSound},
    {NoticeConfig::NOTICE_PLAY_NOHIT_SOUND, &UI_MainUIPanel::playNohit},
    {NoticeConfig::NOTICE_PLAY_HIT_SOUND, &UI_MainUIPanel::playHit},
    {NoticeConfig::NOTICE_PLAY_FINISH, &UI_MainUIPanel::playFinish},
    {NoticeConfig::NOTICE_PLAY_CHANGE_TG, &UI_MainUIPanel::playChange},
    {NoticeConfig::NOTICE_PLAY_BUTTON, &UI_MainUIPanel::playButton},
    {NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME, &UI_MainUIPanel::OnNoticeResetNextFire},
    {NoticeConfig::NOTICE_SHOW_TOP_PROGRESS, &UI_MainUIPanel::drawTopProgress},
    {NoticeConfig::NOTICE_SHOW_INTERSTITAL_CLOSE, &UI_MainUIPanel::preLoadInter},
    {NoticeConfig::NOTICE_VIDEO_TO_RELOAD, &UI_MainUIPanel::preLoadVideo},
    {NoticeConfig::NOTICE_SHOW_RIGHTBUTTONS, &UI_MainUIPanel::setRightButtons},
    {NoticeConfig::NOTICE_ACHIEVEMENT_REWARD, &UI_MainUIPanel::OnGoalClaimed},
    {NoticeConfig::NOTICE_ACHIEVEMENT_REWARD2, &UI_MainUIPanel::OnGoalClaimed},
}};

UI_MainUIPanel::UI_MainUIPanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

// --- life ---

void UI_MainUIPanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (engine::Object* root = UIRoot()) {
    FindWidgets(*root);
    auto& player = root->addComponent<engine::AudioSource>();
    // The source gets its clip and its start from Play() alone.
    player.setPlayOnAwake(false);
    _audioS = &player;
  } else {
    Logger::LogError("the main HUD's template \"{}\" cannot be made", PATH);
  }
  LoadClips();
  ShowSwitches();
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // All four conditions must hold: level 1, step 1, nothing accumulated, and no bonus level. This
  // is decided once for the life of the HUD; from then on the flag can only be cleared, by
  // HideHint().
  _hintUntilShot = player.Level() == 1 && player.Step() == 1 && player.AccumulateScore() == 0 &&
                   !player.runGoldLevel;
  SetShown(_hintShoot.get(), _hintUntilShot);
  ShowSuperCaption();
  OnRefreshData(0, {});
  // Comes last, so the HUD is shown with its switches, hint, captions and counters already set.
  OnInitEnd();
}

void UI_MainUIPanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
  if (GameContext::sequenceHost)
    GameContext::sequenceHost->startSequence(InfoCollect::SendFirstGame());
}

void UI_MainUIPanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  // Emptying the list ends the handlers and also lets Bind() fill it again at the next show.
  _subscriptions.clear();
}

void UI_MainUIPanel::OnDestroy() {
  _subscriptions.clear();
  UIBase::OnDestroy();
}

void UI_MainUIPanel::FindWidgets(engine::Object& root) {
  // Every widget below hangs beneath "Offset", directly or through another child, so a template
  // without it leaves the whole HUD without widgets.
  engine::Object* offset = Child(&root, "Offset");
  settingOption = Child(offset, "settingOption");
  _img_gold = Widget<Image>(offset, "img_gold", "Image");
  _text_gold = Widget<Text>(offset, "text_gold", "Text");
  _text_score = Widget<Text>(offset, "text_score", "Text");
  _btn_setting = Widget<Button>(offset, "btn_setting", "Button");
  _btn_task = Widget<Button>(offset, "btn_task", "Button");
  _superShoot = Widget<Button>(offset, "super_shoot", "Button");
  if (Button* super = _superShoot.get()) {
    // The charge is drawn on the button's own Image, not on its child named "Image", which is the
    // overlay. Without this one Charge() still counts its frames but never makes the super shot
    // ready.
    _superShootImg = super->object().getComponent<Image>();
    if (!_superShootImg) Logger::LogError("{}: 'super_shoot' has no Image; it never charges", PATH);
  }
  _btn_prop = Widget<Button>(offset, "btn_prop", "Button");
  _btn_shoot = Widget<Button>(offset, "buttonShoot", "Button");
  _btn_vibration_on = Widget<Button>(settingOption.get(), "vibration_on", "Button");
  _btn_sound_on = Widget<Button>(settingOption.get(), "sound_on", "Button");
  _btn_vibration_off = Widget<Button>(settingOption.get(), "vibration_off", "Button");
  _btn_sound_off = Widget<Button>(settingOption.get(), "sound_off", "Button");
  _cur_text_level = Widget<Text>(Child(offset, "img_step_decorate_l"), "text_level", "Text");
  _next_text_level = Widget<Text>(Child(offset, "img_step_decorate_r"), "text_level", "Text");
  _img_moving_gold = Widget<Image>(offset, "img_moving_gold", "Image");
  for (std::size_t i = 0; i < _steps.size(); ++i) {
    // Names count from 1 and indices from 0: index 0 is "img_step1" and index 4 is "img_step5".
    engine::Object* step = Child(offset, "img_step" + std::to_string(i + 1));
    _stepMarkers[i] = step;
    _steps[i] = Child(step, "img_step_over");
    _stepsCurrent[i] = Child(step, "img_step_current");
  }
  _bonusBanner = Child(offset, "bonus_banner");
  _hintShoot = Child(offset, "hint_shoot");
  _text_super = Widget<Text>(offset, "text_super", "Text");
  _rewardDot = Child(_btn_task ? &_btn_task->object() : nullptr, "img_dot");
  // These two captions are set once here, unlike the super-shot caption, which is written again in
  // each frame update.
  SetCaption(Utils::GetChildByName<Text>(_bonusBanner.get(), "text"), "bonusStrip");
  SetCaption(Utils::GetChildByName<Text>(_hintShoot.get(), "text"), "shootHint");
}

void UI_MainUIPanel::LoadClips() {
  // Gives null when the id has no path or no resource store is set; Play() then passes over that
  // sound.
  auto load = [](int id) -> std::shared_ptr<const engine::AudioClip> {
    const auto path = ResManager::GetAudioClipPath(id);
    if (!path || !GameContext::resources) return nullptr;
    return GameContext::resources->load<engine::AudioClip>(*path);
  };
  goldSound = load(111);
  nohitSound = load(112);
  hitSound = load(113);
  finishSound = load(114);
  changeTG = load(115);
  buttonSound = load(116);
}

// The switches show the settings as they stand, so a HUD made again after a change agrees.
void UI_MainUIPanel::ShowSwitches() {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // Of each pair one button is shown: the "on" button while the setting is on, the "off" button
  // while it is off.
  SetShown(_btn_sound_on, player.Sound());
  SetShown(_btn_sound_off, !player.Sound());
  SetShown(_btn_vibration_on, player.Vibration());
  SetShown(_btn_vibration_off, !player.Vibration());
}

void UI_MainUIPanel::Bind() {
  // The notices are subscribed whether or not the buttons exist, so a filled list means the work
  // is done and a repeated show cannot make one tap fire twice.
  if (!_subscriptions.empty()) return;
  for (const ButtonBinding& binding : kButtons)
    if (Button* button = (this->*binding.button).get())
      _subscriptions.push_back(button->onClick().subscribe(*this, binding.handler));
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  for (const NoticeBinding& binding : kNotices)
    _subscriptions.push_back(bus.Subscribe(binding.id, NoticeDataListener(this, binding.handler)));
}

// --- refresh and frame ---

void UI_MainUIPanel::OnRefreshData(int, const std::any&) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  SetNumber(_text_gold, player.Gold());
  SetNumber(_text_score, player.Score());
  ShowStrip();
  SetNumber(_cur_text_level, player.Level());
  SetNumber(_next_text_level, player.NextLevel());
  // Only marked here, so several refreshes between two frames cost one look at the goals.
  _rewardCheckDue = true;
}

// A bonus level has steps of its own that the five markers do not count, so the strip shows
// the banner instead, between the level that led into it and the one that comes after.
void UI_MainUIPanel::ShowStrip() {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const bool bonus = player.runGoldLevel;
  SetShown(_bonusBanner.get(), bonus);
  for (const auto& marker : _stepMarkers) SetShown(marker.get(), !bonus);
  // The done and current marks are left as they were; they sit beneath the markers just hidden and
  // are set afresh when an ordinary level is drawn.
  if (bonus) return;
  const int step = player.Step();
  for (std::size_t i = 0; i < _steps.size(); ++i) {
    const int index = static_cast<int>(i);
    // On step 3 the indices 0 and 1 are done, index 2 is current, and 3 and 4 show neither mark.
    SetShown(_steps[i].get(), index < step - 1);
    SetShown(_stepsCurrent[i].get(), index == step - 1);
  }
}

void UI_MainUIPanel::ShowSuperCaption() {
  Text* caption = _text_super.get();
  if (!caption) return;
  if (_rotateSuperShoot) {
    SetCaption(caption, "superReady");
    caption->setColor(glm::vec4(1.0f, 0.886f, 0.478f, 1.0f));
    return;
  }
  const Image* fill = _superShootImg.get();
  // Rounded down and held to 99, so the caption never claims a full charge before the super shot
  // is ready. One step gives a fill of 0.167 and shows 16; three give 0.501 and show 50.
  const int percent =
      fill ? std::clamp(static_cast<int>(std::floor(fill->fillAmount() * 100.0f)), 0, 99) : 0;
  SetCaption(caption, "superCharging", {std::to_string(percent)});
  caption->setColor(glm::vec4(1.0f));
}

void UI_MainUIPanel::PulseHint() {
  engine::Object* hint = _hintShoot.get();
  if (!hint) return;
  // The beat runs from 0 to 1 in each 0.9 s. At 0.225 s it is 0.25, the sine is 1 and the hint is
  // at 1.08 of its size; at 0.675 s it is down to 0.92.
  const float beat = std::fmod(Now(), HINT_BEAT_SECONDS) / HINT_BEAT_SECONDS;
  const float pulse = 1.0f + 0.08f * std::sin(beat * 2.0f * glm::pi<float>());
  hint->setLocalScale(glm::vec3(pulse, pulse, 1.0f));
}

void UI_MainUIPanel::HideHint() {
  // Clearing the flag also stops PulseHint(), which the frame update calls only while it is set.
  _hintUntilShot = false;
  SetShown(_hintShoot.get(), false);
}

void UI_MainUIPanel::ShowRewardDot() {
  _rewardCheckDue = false;
  SetShown(_rewardDot.get(), UI_AchievementPanel::AnyRewardWaiting());
}

void UI_MainUIPanel::OnGoalClaimed(int, const std::any&) {
  _rewardCheckDue = true;
}

void UI_MainUIPanel::OnFrameUpdate(float, float delta) {
  // The number of whole 60 Hz frames that fell due: it can be 0 on a fast display and more than
  // one after a slow frame.
  const int due = _frames.Advance(delta);
  // The count goes up one at a time, so the equality tests inside cannot be jumped over when
  // several frames are due at once. The request starts after about 2 s and the adverts after about
  // 4 s; at 250 the count stops and neither can happen again.
  for (int frame = 0; frame < due && ccc < SCHEDULE_FRAMES; ++frame) {
    ++ccc;
    if (ccc == REMOTE_SWITCH_FRAME) StartRemoteSwitch();
    if (ccc == PRELOAD_ADVERTS_FRAME) {
      SDKManager::GetInstance().LoadInterstitial();
      SDKManager::GetInstance().LoadRewardedVideoAd();
    }
  }
  // Runs before the charging, so a super shot that becomes ready in this update starts to turn in
  // the next one.
  if (_rotateSuperShoot) Spin(delta);
  // The flag is tested before each frame because Charge() clears it when the step ends, and frames
  // still due after that must add nothing.
  for (int frame = 0; frame < due && _addSuperShootFillMount; ++frame) Charge();
  // Written after the charging, so the caption agrees with this update's fill.
  ShowSuperCaption();
  if (_hintUntilShot) PulseHint();
  if (_rewardCheckDue) ShowRewardDot();
}

void UI_MainUIPanel::Spin(float delta) {
  Button* super = _superShoot.get();
  if (!super) return;
  // Uses fractions of a frame, not the whole frames due, so the turn stays smooth at any refresh
  // rate. At 3 degrees a frame a full turn takes 120 frames, or 2 s.
  const float frames = delta / FrameSteps::FRAME_SECONDS;
  _spin = std::fmod(_spin + SPIN_DEGREES * frames, 360.0f);
  engine::Object& object = super->object();
  object.setLocalRotation(glm::angleAxis(glm::radians(_spin), glm::vec3(0.0f, 0.0f, 1.0f)));
  // Two beats a turn.
  const float pulse = 1.0f + 0.06f * std::sin(glm::radians(2.0f * _spin));
  object.setLocalScale(glm::vec3(pulse, pulse, 1.0f));
}

void UI_MainUIPanel::Charge() {
  Image* fill = _superShootImg.get();
  if (fill) fill->setFillAmount(fill->fillAmount() + CHARGE_PER_FRAME);
  // Counted even when the fill image is missing, so the step still comes to an end.
  timeCount += 1;
  if (timeCount < CHARGE_FRAMES) return;
  _addSuperShootFillMount = false;
  // Looked at only when a step ends. Six steps add 60 * 0.0167 = 1.002, just past full, while five
  // reach only 0.835. A fill that gets to 1 in the middle of a step has to wait for the end of
  // that step.
  if (fill && fill->fillAmount() >= 1.0f) {
    SetSuperShootOverlay(false);
    _rotateSuperShoot = true;
  }
}

// The overlay is hidden when the charge is complete and shown again when superShoot() spends it.
// No other call sets it, so until the first full charge it stays as the template has it.
void UI_MainUIPanel::SetSuperShootOverlay(bool shown) {
  if (Button* super = _superShoot.get())
    SetShown(Utils::GetChildSceneObject(&super->object(), "Image"), shown);
}

// --- shooting ---

float UI_MainUIPanel::Now() const {
  engine::Object* root = UIRoot();
  // A root that was not made or is in no scene falls back to the game's scene. With no scene at
  // all the time is 0, which is not past the initial nextFire, so no shot is accepted.
  const engine::Scene* scene = root && root->scene() ? root->scene() : GameContext::scene;
  return scene ? static_cast<float>(scene->clock().time) : 0.0f;
}

bool UI_MainUIPanel::AcceptShot() {
  const float now = Now();
  // The time must be strictly past nextFire. A refusal changes nothing, so tapping too early does
  // not lengthen the wait.
  if (!(now > nextFire) || !SystemConfig::canShoot) return false;
  // With a rate of 0.2, a shot taken at 5.0 closes the gate for both kinds of shot until after
  // 5.2.
  nextFire = now + SystemConfig::fireRate;
  return true;
}

void UI_MainUIPanel::OnBtnShootClick() {
  Logger::Log("--- OnBtnShootClick");
  // A refused tap ends here: the hint stays, and an open settings panel is not closed.
  if (!AcceptShot()) return;
  HideHint();
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, NumberOf(ShotKind::Plain));
  SetShown(settingOption.get(), false);
  if (rightButtonShow()) setRightButtons(0, {});
}

// AcceptShot() is tested last because it moves nextFire on; asked earlier, a tap on an uncharged
// button would hold back the next plain shot.
void UI_MainUIPanel::superShoot() {
  // With the remote switch off the gun fires nothing, so the charge is kept for later.
  if (!_rotateSuperShoot || !PlayerInfoManager::GetInstance().textVersion() || !AcceptShot())
    return;
  InfoCollect::GetInstance().clickSend("Click_Skill");
  if (Image* fill = _superShootImg.get()) fill->setFillAmount(0.0f);
  SetSuperShootOverlay(true);
  _rotateSuperShoot = false;
  _spin = 0.0f;
  if (Button* super = _superShoot.get()) {
    // Spin() no longer runs once the flag is cleared, so the button would otherwise stay at the
    // angle and size of its last frame.
    super->object().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    super->object().setLocalScale(glm::vec3(1.0f));
  }
  // Sent last, so a listener that asks SuperShotReady() finds the charge already spent.
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, NumberOf(ShotKind::Super));
}

void UI_MainUIPanel::OnNoticeResetNextFire(int, const std::any&) {
  // Sets a full wait from this moment, whatever nextFire was before, so a shot taken just earlier
  // does not count towards it.
  nextFire = Now() + SystemConfig::fireRate;
}

// --- the other buttons ---

bool UI_MainUIPanel::rightButtonShow() const {
  const Button* shop = _btn_prop.get();
  // Reads the button's own active flag, not whether its parents are active too.
  return shop && shop->object().activeSelf();
}

void UI_MainUIPanel::setRightButtons(int tag, const std::any&) {
  SetShown(_btn_task, tag == 1);
  SetShown(_btn_prop, tag == 1);
}

void UI_MainUIPanel::OnBtnSettingClick() {
  // The notice handler serves here as a plain call; it ignores both arguments.
  playButton(0, {});
  Logger::Log("--- OnBtnSettingClick");
  if (engine::Object* panel = settingOption.get()) panel->setActive(!panel->activeSelf());
}

void UI_MainUIPanel::OnBtnTaskClick() {
  playButton(0, {});
  Logger::Log("--- OnBtnTaskClick");
  UIManager::OnOpenUI(UIConfig::UI_ACHIEVEMENT, 0, {}, UILayer::UI, 0);
}

void UI_MainUIPanel::OnBtnPropClick() {
  playButton(0, {});
  UIManager::OnOpenUI(UIConfig::UI_SHOP, 0, {}, UILayer::UI, 0);
}

// Named after the button tapped, not the result: the "on" button is the one seen while vibration
// is on, so a tap on it turns vibration off. The other three switches follow the same pattern.
void UI_MainUIPanel::vibrationOn() {
  playButton(0, {});
  Logger::Log("--- vibration on");
  SetShown(_btn_vibration_on, false);
  SetShown(_btn_vibration_off, true);
  PlayerInfoManager::GetInstance().Vibration(false);
}

void UI_MainUIPanel::vibrationOff() {
  playButton(0, {});
  Logger::Log("--- vibration off");
  SetShown(_btn_vibration_on, true);
  SetShown(_btn_vibration_off, false);
  PlayerInfoManager::GetInstance().Vibration(true);
}

void UI_MainUIPanel::soundOn() {
  // Played before the setting changes, so the tap that turns sound off is still heard.
  playButton(0, {});
  Logger::Log("--- sound on");
  SetShown(_btn_sound_on, false);
  SetShown(_btn_sound_off, true);
  PlayerInfoManager::GetInstance().Sound(false);
}

void UI_MainUIPanel::soundOff() {
  // Sound is still off at this point, so Play() returns at once and this tap makes no click.
  playButton(0, {});
  Logger::Log("--- sound off");
  SetShown(_btn_sound_on, true);
  SetShown(_btn_sound_off, false);
  PlayerInfoManager::GetInstance().Sound(true);
}

// --- sounds ---

void UI_MainUIPanel::Play(const std::shared_ptr<const engine::AudioClip>& clip) {
  engine::AudioSource* player = _audioS.get();
  // A missing clip was logged when it failed to load.
  if (!PlayerInfoManager::GetInstance().Sound() || !player || !clip) return;
  // One source serves all six clips, so each new sound takes it over from the one before.
  player->setClip(clip);
  player->play();
}

void UI_MainUIPanel::playGoldSound(int, const std::any&) {
  Play(goldSound);
}
void UI_MainUIPanel::playNohit(int, const std::any&) {
  Play(nohitSound);
}
void UI_MainUIPanel::playFinish(int, const std::any&) {
  Play(finishSound);
}
void UI_MainUIPanel::playChange(int, const std::any&) {
  Play(changeTG);
}
void UI_MainUIPanel::playButton(int, const std::any&) {
  Play(buttonSound);
}

// The charge runs whether or not sound is on: turning the sound off must not take the super shot
// away.
void UI_MainUIPanel::playHit(int, const std::any&) {
  Play(hitSound);
  // A hit during a running step starts the ten frames again but keeps the fill already added. A
  // second hit after four frames gives 14 frames in all, about 0.234, where two separate hits
  // would give 0.334.
  timeCount = 0;
  _addSuperShootFillMount = true;
}

// --- the rest of the notices ---

void UI_MainUIPanel::drawTopProgress(int, const std::any&) {
  // Redraws the markers or the banner alone; the level numbers wait for OnRefreshData().
  ShowStrip();
}

// Unlike the single preloading in the start-up schedule, this and the video handler below load
// again each time their notice arrives.
void UI_MainUIPanel::preLoadInter(int, const std::any&) {
  SDKManager::GetInstance().LoadInterstitial();
}

void UI_MainUIPanel::preLoadVideo(int, const std::any&) {
  SDKManager::GetInstance().LoadRewardedVideoAd();
}

void UI_MainUIPanel::flyGold(int, const std::any& data) {
  const MoveGoldData* fly = NoticeDispatcher::DataOf<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD>(data);
  const Image* coin = _img_moving_gold.get();
  const Image* gold = _img_gold.get();
  // Without usable data, or without either image, no coin flies; the counter itself is set by
  // OnRefreshData().
  if (!fly || !coin || !gold) return;
  engine::Object& original = coin->object();
  const auto* rect = original.getComponent<RectTransform>();
  const auto* parent =
      original.parent() ? original.parent()->getComponent<RectTransform>() : nullptr;
  const auto* target = gold->object().getComponent<RectTransform>();
  // The canvas gives the factor from screen to reference pixels: with a factor of 2, the screen
  // point (600, 400) is (300, 200) on the canvas.
  const engine::ui::Canvas* canvas = rect ? rect->canvas() : nullptr;
  // A coin without a RectTransform is caught here too, because its canvas is then null.
  if (!parent || !target || !canvas || !original.scene()) return;

  // The point comes in screen pixels; the canvas is laid out in reference pixels.
  const glm::vec2 from = AnchoredAt(*rect, *parent, glm::vec2(fly->src) / canvas->scaleFactor());
  // Both ends are worked out with the original's anchors and pivot, which the copy shares.
  const glm::vec2 to = AnchoredAt(*rect, *parent, target->canvasRect().center());
  engine::Scene& scene = *original.scene();
  // The original is only a pattern and is never moved, so several coins can fly at once. The copy
  // goes under the same parent because both anchored positions were worked out for that parent.
  engine::Object& copy = scene.instantiate(original, original.parent());
  copy.getComponent<RectTransform>()->setAnchoredPosition3D(
      glm::vec3(from, rect->anchoredPosition3D().z));
  copy.addComponent<FlyingCoin>(from, to, scene.clock().time);
  // Lives as long as the flight lasts, so the coin disappears as it reaches the icon.
  copy.addComponent<DestroyByTime>().ResetLifetime(FLY_SECONDS);
  // Switched on last, once the copy is in place and has both behaviours, so a copy of a hidden
  // original is not seen too early.
  copy.setActive(true);
}

}  // namespace game
