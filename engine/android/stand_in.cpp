/*
 * Plays the Java side of the adverts and event reporting on a desktop, so that the game gets its
 * advert answers without an Android shell. A call is checked for class, method and argument count,
 * and then logged, written to the events file or turned into an advert. Adverts are either
 * skipped, with a placard for a granted reward, or shown as an overlay that counts down. Both
 * report back by posting to the message queue, so the game hears of an advert only when the queue
 * is delivered, after the call has returned.
 */
#include "engine/android/stand_in.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/log/log.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine::android {
namespace {

using ui::RectTransform;
using ui::RectTransformOptions;

enum class Advert { Interstitial, RewardedVideo };

std::string eventText(std::string_view name) {
  return nlohmann::json{{"eventName", name}, {"msg", "desktop stand-in"}}.dump();
}

// The overlay of one advert: counts down, and answers when it is watched and when it closes.
class AdvertOverlay : public Behaviour {
 public:
  AdvertOverlay(Advert kind, const StandInDesc& desc, std::weak_ptr<MessageQueue> answers)
      : _kind(kind),
        _seconds(kind == Advert::RewardedVideo ? desc.videoSeconds : desc.interstitialSeconds),
        _answerTo(desc.answerTo),
        _answers(std::move(answers)) {}

  std::string_view kindName() const override { return "AdvertOverlay"; }

  /// The window's size follows `reference`'s: the app sizes only the canvases it has seen.
  void followSize(ui::Canvas* reference) {
    // May be null when the scene has no other canvas; the overlay then keeps the size its own
    // canvas came with.
    _reference = reference;
    matchSize();
  }

  void setCaption(ui::Text* caption) {
    _caption = caption;
    showTimeLeft();
  }

  /// The player's close button.
  void close() {
    // Both the button and the end of the countdown lead here; the flag lets only the first of them
    // answer, so an advert is reported closed once.
    if (_closed) return;
    _closed = true;
    if (_kind == Advert::Interstitial)
      answer("OnInterstitialEvent", "onAdClosed");
    else
      answer("OnRewardedVideoEvent", "onRewardedVideoAdClosed");
    scene().destroy(object());
  }

 protected:
  // A rewarded video that runs its full time posts its completion first and its close second. One
  // closed early by the button posts only the close, which is how the game can tell that no reward
  // is due.
  void onUpdate(float delta) override {
    if (_closed) return;
    matchSize();
    _elapsed += delta;
    showTimeLeft();
    if (_elapsed < _seconds) return;
    if (_kind == Advert::RewardedVideo) answer("OnRewardedVideoEvent", "onRewardedVideoCompleted");
    close();
  }

 private:
  void matchSize() {
    ui::Canvas* own = object().getComponent<ui::Canvas>();
    // Sizes are compared first, so the canvas is set only when the window has really changed.
    if (!own || !_reference || own->screenSize() == _reference->screenSize()) return;
    own->setScreenSize(_reference->screenSize().x, _reference->screenSize().y);
  }
  void answer(const char* method, std::string_view event) {
    // The overlay does not keep the queue alive; if the queue is gone, the answer is dropped
    // silently.
    if (auto queue = _answers.lock()) queue->post({_answerTo, method, eventText(event)});
  }
  void showTimeLeft() {
    if (!_caption) return;
    // Rounded up, so that 0 appears only when the time is over: with 5 s in all and 4.2 s gone,
    // 0.8 s is left and 1 is shown. The max keeps a last frame that overshoots from giving a
    // negative count.
    const int left = static_cast<int>(std::ceil(std::max(0.0f, _seconds - _elapsed)));
    _caption->setText(fmt::format("{}\n(desktop stand-in)\n\n{} s",
                                  _kind == Advert::RewardedVideo ? "Rewarded video" : "Advert",
                                  left));
  }

  Advert _kind;
  float _seconds;
  std::string _answerTo;
  std::weak_ptr<MessageQueue> _answers;
  Handle<ui::Text> _caption;
  Handle<ui::Canvas> _reference;
  float _elapsed = 0.0f;
  bool _closed = false;
};

// The placard that stands for a rewarded video on a desktop: the reward was granted when it
// came up; it answers the video's close when it goes.
class RewardPlacard : public Behaviour {
 public:
  RewardPlacard(float seconds, std::string answerTo, std::weak_ptr<MessageQueue> answers)
      : _seconds(seconds), _answerTo(std::move(answerTo)), _answers(std::move(answers)) {}
  std::string_view kindName() const override { return "RewardPlacard"; }
  void followSize(ui::Canvas* reference) { _reference = reference; }

 protected:
  // Unlike the overlay, the placard first takes the game canvas's size here, in its first update,
  // not when the reference is set.
  void onUpdate(float delta) override {
    if (_gone) return;
    ui::Canvas* own = object().getComponent<ui::Canvas>();
    if (own && _reference && own->screenSize() != _reference->screenSize())
      own->setScreenSize(_reference->screenSize().x, _reference->screenSize().y);
    _elapsed += delta;
    if (_elapsed < _seconds) return;
    _gone = true;
    if (auto queue = _answers.lock())
      queue->post({_answerTo, "OnRewardedVideoEvent", eventText("onRewardedVideoAdClosed")});
    scene().destroy(object());
  }

 private:
  float _seconds;
  std::string _answerTo;
  std::weak_ptr<MessageQueue> _answers;
  Handle<ui::Canvas> _reference;
  float _elapsed = 0.0f;
  bool _gone = false;
};

// The first canvas of the scene other than `own`, depth first; null when there is none.
ui::Canvas* findCanvas(const Object& object, const Object& own) {
  // Stops at the whole subtree of `own`, not just at its canvas, so a new overlay or placard can't
  // pick itself as its size reference.
  if (&object == &own) return nullptr;
  if (auto* canvas = object.getComponent<ui::Canvas>()) return canvas;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (auto* canvas = findCanvas(*object.child(i), own)) return canvas;
  return nullptr;
}

// Tries the scene's roots in order and takes the first match. `own` must already be in a scene,
// since its scene is used unchecked.
ui::Canvas* gameCanvas(const Object& own) {
  const Scene& scene = *own.scene();
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (auto* canvas = findCanvas(*scene.root(i), own)) return canvas;
  return nullptr;
}

Object& element(Scene& scene, const char* name, Object& parent, const RectTransformOptions& rect) {
  Object& made = scene.createObject(name, &parent);
  made.addComponent<RectTransform>(rect);
  return made;
}

class DesktopStandIn : public Backend {
 public:
  // The scene is held by reference and must outlive this backend, while the queue is shared and
  // kept alive by it.
  DesktopStandIn(Scene& scene, std::shared_ptr<MessageQueue> answers, StandInDesc desc)
      : _scene(scene), _answers(std::move(answers)), _desc(std::move(desc)) {}

  std::string_view name() const override { return "desktop stand-in"; }

  bool callStatic(std::string_view className, std::string_view method,
                  std::span<const std::string> args) override {
    if (className != _desc.className) {
      log::error("android stand-in: no class {}", className);
      return false;
    }
    // The count must match exactly. Each branch asks this before it reads `args`, so the indexing
    // there stays in range.
    const auto takes = [&](std::size_t count) {
      if (args.size() == count) return true;
      log::error("android stand-in: {}.{} takes {} arguments, not {}", className, method, count,
                 args.size());
      return false;
    };
    if (method == "OnInit") {
      if (!takes(1)) return false;
      log::info("android stand-in: OnInit for device {}", args[0]);
      return true;
    }
    // Loading is only acknowledged in the log: no event is posted, and showing an advert does not
    // depend on an earlier load.
    if (method == "LoadInterstitial" || method == "LoadRewardedVideoAd") {
      if (!takes(0)) return false;
      log::info("android stand-in: {}", method);
      return true;
    }
    if (method == "ShowInterstitial" || method == "ShowRewardedVideo") {
      if (!takes(0)) return false;
      const Advert kind =
          method == "ShowInterstitial" ? Advert::Interstitial : Advert::RewardedVideo;
      if (_desc.adverts == Adverts::Skipped)
        skip(kind);
      else
        show(kind);
      // True means the call was accepted, even when `show` turned the advert down because another
      // one is up.
      return true;
    }
    if (method == "SendEvent") return takes(2) && record(args[0], args[1]);
    log::error("android stand-in: no static method {}.{}", className, method);
    return false;
  }

 private:
  void answer(const char* method, std::string_view event) {
    _answers->post({_desc.answerTo, method, eventText(event)});
  }

  void skip(Advert kind) {
    if (kind == Advert::Interstitial) {
      log::info("android stand-in: no adverts on a desktop; the interstitial is skipped");
      answer("OnInterstitialEvent", "onAdClosed");
      return;
    }
    log::info("android stand-in: no adverts on a desktop; the rewarded video is granted at once");
    answer("OnRewardedVideoEvent", "onRewardedVideoCompleted");
    // A placard already up says it for this reward too.
    if (_placard) {
      // This reward gets its completion and close back to back; the placard still posts its own
      // close later, for the reward that raised it.
      answer("OnRewardedVideoEvent", "onRewardedVideoAdClosed");
      return;
    }
    Object& root = _scene.createObject("RewardPlacard");
    root.addComponent<ui::Canvas>();
    root.addComponent<RectTransform>();
    RectTransformOptions band;
    band.anchorMin = band.anchorMax = glm::vec2(0.5f, 0.5f);
    band.anchoredPosition = glm::vec2(0.0f, 420.0f);
    band.sizeDelta = glm::vec2(860.0f, 190.0f);
    ui::ImageOptions back;
    back.color = glm::vec4(0.08f, 0.08f, 0.16f, 0.88f);
    // Neither the plate nor its caption takes taps, so the game beneath stays playable while the
    // placard is up.
    back.raycastTarget = false;
    Object& plate = element(_scene, "Plate", root, band);
    plate.addComponent<ui::Image>(back);
    RectTransformOptions whole;
    whole.anchorMin = glm::vec2(0.0f);
    whole.anchorMax = glm::vec2(1.0f);
    whole.sizeDelta = glm::vec2(-40.0f, -20.0f);
    ui::TextOptions words;
    words.text = "No adverts on a desktop:\nyour reward is granted";
    words.fontSize = 52.0f;
    words.bold = true;
    words.raycastTarget = false;
    words.shrinkToFit = true;
    element(_scene, "Caption", plate, whole).addComponent<ui::Text>(words);
    auto& placard =
        root.addComponent<RewardPlacard>(_desc.placardSeconds, _desc.answerTo, _answers);
    placard.followSize(gameCanvas(root));
    // Nothing here clears this when the placard removes itself; the check above relies on the
    // handle turning empty once its object is destroyed.
    _placard = &root;
  }

  void show(Advert kind) {
    // The refused advert gets no answer at all, neither completed nor closed; only the one on
    // screen will report.
    if (_overlay) {
      log::warn("android stand-in: an advert is already showing; this one is not shown");
      return;
    }
    Object& root = _scene.createObject("AdvertStandIn");
    root.addComponent<ui::Canvas>();
    root.addComponent<RectTransform>();
    RectTransformOptions whole;
    whole.anchorMin = glm::vec2(0.0f);
    whole.anchorMax = glm::vec2(1.0f);
    whole.sizeDelta = glm::vec2(0.0f);
    // The shade takes every tap, so nothing of the game beneath can be pressed meanwhile.
    ui::ImageOptions shade;
    shade.color = glm::vec4(0.08f, 0.08f, 0.14f, 1.0f);
    element(_scene, "Shade", root, whole).addComponent<ui::Image>(shade);

    RectTransformOptions middle;
    middle.sizeDelta = glm::vec2(900.0f, 500.0f);
    ui::TextOptions caption;
    caption.fontSize = 70.0f;
    caption.raycastTarget = false;
    auto& text = element(_scene, "Caption", root, middle).addComponent<ui::Text>(caption);

    RectTransformOptions corner;
    // Anchors and pivot share one corner, so the offset below runs from the screen's corner to the
    // button's own corner and keeps the whole button inside.
    corner.anchorMin = corner.anchorMax = corner.pivot = glm::vec2(1.0f);
    corner.anchoredPosition = glm::vec2(-40.0f, -80.0f);
    corner.sizeDelta = glm::vec2(260.0f, 120.0f);
    Object& close = element(_scene, "Close", root, corner);
    ui::ImageOptions button;
    button.color = glm::vec4(0.85f, 0.85f, 0.9f, 1.0f);
    close.addComponent<ui::Image>(button);
    auto& tap = close.addComponent<ui::Button>();
    ui::TextOptions label;
    label.text = "Close";
    label.fontSize = 56.0f;
    label.color = glm::vec4(0.1f, 0.1f, 0.15f, 1.0f);
    // The label lets taps through to the button's image behind it.
    label.raycastTarget = false;
    whole.sizeDelta = glm::vec2(0.0f);
    element(_scene, "Label", close, whole).addComponent<ui::Text>(label);

    auto& overlay = root.addComponent<AdvertOverlay>(kind, _desc, _answers);
    overlay.followSize(gameCanvas(root));
    overlay.setCaption(&text);
    // The button runs the same `close` as the countdown, but without the completion that a fully
    // watched video posts before it.
    tap.onClick().addListener(overlay, &AdvertOverlay::close);
    _overlay = &root;
    log::info("android stand-in: showing {}",
              kind == Advert::RewardedVideo ? "a rewarded video" : "an interstitial");
  }

  // Appends one JSON object per line; line breaks inside the texts are escaped, so an event never
  // spans two lines. The size is checked before writing, so a file may pass the limit by its last
  // event: with a limit of 1000 bytes, a file of 990 still takes a 50-byte line, and the next call
  // moves it aside.
  bool record(const std::string& event, const std::string& parameters) {
    const auto path = std::filesystem::path(_desc.dataDir) / kEventsFile;
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    // A file that does not exist yet sets `failure` and skips the move; the append below creates
    // it.
    if (!failure && size >= _desc.eventsFileBytes) {
      // The rename replaces an older file of that name, so at most one full file is kept beside
      // the current one. If it fails, the event is still appended to the full file rather than
      // lost.
      std::filesystem::rename(path, std::filesystem::path(_desc.dataDir) / kOlderEventsFile,
                              failure);
      if (failure)
        log::warn("android stand-in: cannot move the full '{}' aside: {}", path.string(),
                  failure.message());
    }
    std::ofstream out(path, std::ios::app);
    out << nlohmann::json{{"event", event}, {"params", parameters}}.dump() << '\n';
    // A failed open, write or flush all show up here, since the stream keeps its error state; a
    // missing data folder, which is not created here, ends this way too.
    if (!out.flush()) {
      log::error("android stand-in: cannot write the event {} to '{}'", event, path.string());
      return false;
    }
    return true;
  }

  Scene& _scene;
  std::shared_ptr<MessageQueue> _answers;
  StandInDesc _desc;
  Handle<Object> _overlay;
  Handle<Object> _placard;
};

}  // namespace

std::unique_ptr<Backend> makeDesktopStandIn(Scene& scene, std::shared_ptr<MessageQueue> answers,
                                            StandInDesc desc) {
  return std::make_unique<DesktopStandIn>(scene, std::move(answers), std::move(desc));
}

}  // namespace engine::android
