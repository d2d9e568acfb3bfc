/*
 * Keeps a tinted entry in a camera's image effects and recolours it when a notice arrives.
 * Starting supplies the camera, shader name and colours; until then, enabling subscribes but draws
 * nothing. Both end by finding or appending the entry and applying the current colour, and
 * disabling unsubscribes and removes it.
 */
#include "game/camera/CameraFilter.h"

#include <fmt/format.h>

#include "engine/scene/object.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace game {

CameraFilter::CameraFilter(const CameraFilter& other)
    : engine::Cloneable<CameraFilter, engine::Behaviour>(other),
      colorIndex(other.colorIndex),
      colorList(other.colorList) {}

void CameraFilter::onEnable() {
  _changeColor = NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::NOTICE_CHANGE_COLOR,
      NoticeDataListener(this, &CameraFilter::OnNoticeChangeColor));
  Show();
}

void CameraFilter::onStart() {
  _camera = object().getComponent<engine::Camera>();
  if (!_camera) {
    Logger::LogError(
        "CameraFilter on '{}': the object has no Camera to draw the filter on; it stays off",
        object().name());
    setEnabled(false);
    return;
  }
  // Shader and colours are both set before Show, which returns while shader is empty and builds
  // the material from colorList[0].
  shader = SHADER_NAME;
  colorList = {glm::vec4(0.0f, 0.0f, 0.0f, 0.0f), glm::vec4(1.0f, 0.0f, 0.0f, 0.3f),
               glm::vec4(0.0f, 1.0f, 0.0f, 0.3f), glm::vec4(0.0f, 0.0f, 1.0f, 0.3f),
               glm::vec4(1.0f, 1.0f, 0.0f, 0.3f), glm::vec4(1.0f, 0.0f, 1.0f, 0.3f),
               glm::vec4(0.0f, 1.0f, 1.0f, 0.3f)};
  Show();
}

void CameraFilter::onDisable() {
  _changeColor.reset();
  if (Effect()) {
    auto& effects = _camera->imageEffects();
    effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(*_effectIndex));
  }
  _effectIndex.reset();
}

void CameraFilter::OnNoticeChangeColor(int tag, const std::any&) {
  if (shader.empty() || !_camera) return;
  if (tag < 0 || tag >= static_cast<int>(colorList.size())) return;
  colorIndex = tag;
  material().setColor(colorList[static_cast<std::size_t>(tag)]);
}

void CameraFilter::Show() {
  if (shader.empty() || !_camera) return;
  // Called for its side effect: if a scene sets colorIndex to 9, the handler below rejects it, yet
  // the entry exists in transparent colour 0.
  material();
  OnNoticeChangeColor(colorIndex, {});
}

engine::Material& CameraFilter::material() {
  if (engine::ImageEffect* effect = Effect()) return effect->material;
  auto& effects = _camera->imageEffects();
  effects.push_back(engine::ImageEffect{engine::Material(shader, colorList[0]), true});
  _effectIndex = effects.size() - 1;
  return effects.back().material;
}

engine::ImageEffect* CameraFilter::Effect() const {
  if (!_effectIndex || !_camera) return nullptr;
  auto& effects = _camera->imageEffects();
  if (*_effectIndex >= effects.size()) return nullptr;
  engine::ImageEffect& effect = effects[*_effectIndex];
  // The camera's list can change, so an entry with another shader is not taken as the filter's
  // own: onDisable leaves it, and material() appends a new one.
  return effect.material.shader() == shader ? &effect : nullptr;
}

}  // namespace game
