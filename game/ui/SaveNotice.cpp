#include "game/ui/SaveNotice.h"

#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/core/Logger.h"
#include "game/core/TraceLines.h"

namespace game {
namespace {

using engine::ui::RectTransform;
using engine::ui::RectTransformOptions;

void Show(engine::Scene& scene) {
  engine::Object& root = scene.createObject(SaveNotice::OBJECT_NAME);
  root.addComponent<engine::ui::Canvas>();
  root.addComponent<RectTransform>();

  RectTransformOptions band;
  band.anchorMin = glm::vec2(0.0f, 1.0f);
  band.anchorMax = glm::vec2(1.0f, 1.0f);
  band.pivot = glm::vec2(0.5f, 1.0f);
  // Below the HUD's counters and buttons, above the target.
  band.anchoredPosition = glm::vec2(0.0f, -760.0f);
  // The anchors span the parent's width, so x is a difference: the band is 80 units narrower than
  // its parent, 40 at each side, and 110 high.
  band.sizeDelta = glm::vec2(-80.0f, 110.0f);
  engine::ui::ImageOptions shade;
  shade.color = glm::vec4(0.09f, 0.10f, 0.20f, 0.85f);
  shade.raycastTarget = false;
  engine::Object& back = scene.createObject("Band", &root);
  back.addComponent<RectTransform>(band);
  back.addComponent<engine::ui::Image>(shade);

  RectTransformOptions whole;
  whole.anchorMin = glm::vec2(0.0f);
  whole.anchorMax = glm::vec2(1.0f);
  whole.sizeDelta = glm::vec2(0.0f);
  engine::ui::TextOptions words;
  words.text = SaveNotice::TEXT;
  words.fontSize = 44.0f;
  words.color = glm::vec4(1.0f, 0.83f, 0.45f, 1.0f);
  words.raycastTarget = false;
  engine::Object& text = scene.createObject("Text", &back);
  text.addComponent<RectTransform>(whole);
  text.addComponent<engine::ui::Text>(words);

  // The band and its text hang under this root, so the one delayed call removes them all.
  scene.destroy(root, SaveNotice::SHOWN_SECONDS);
}

}  // namespace

void SaveNotice::OnFrameUpdate(engine::Scene& scene, const engine::KeyValueStore& store) {
  // A record written anew after its file went missing may save again by the next look, but
  // what was committed to the lost file was not kept where the game will find it.
  const bool stoppedSinceLastLook = store.savingStops() > _stopsSeen;
  _stopsSeen = store.savingStops();
  if (store.healthy() && !stoppedSinceLastLook) {
    _told = false;
    return;
  }
  if (_told && !stoppedSinceLastLook) return;
  _told = true;
  Logger::LogWarning("told the player that progress can't be saved right now");
  trace_lines::Write({{"saveNotice", TEXT}});
  Show(scene);
}

}  // namespace game
