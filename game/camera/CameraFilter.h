#pragma once
/// Draws the picture of the camera it sits on through a full-screen colour filter: an image
/// effect of the shader "Lumo/Camera_Filter" whose "_Color" is one of seven colours.
/// NOTICE_CHANGE_COLOR (tag = the colour's index) picks the colour; the filter listens only while
/// enabled. Nothing in the game posts that notice, so the filter shows the colour of `colorIndex`
/// (0, transparent, unless the scene sets another).
///
/// The filter's material exists while the behaviour is enabled: it is the filter's entry in the
/// camera's image effects, added when first needed and taken out again when the behaviour is
/// disabled. Enabling it again brings back the colour of `colorIndex`.
///
/// Template form: { "type": "CameraFilter", "colorIndex": 0 }

#include <glm/glm.hpp>

#include <any>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/subscription.h"

namespace game {

class CameraFilter : public engine::Cloneable<CameraFilter, engine::Behaviour> {
 public:
  /// The shader of the filter's image effect.
  static constexpr std::string_view SHADER_NAME = "Lumo/Camera_Filter";

  CameraFilter() = default;
  /// A copy has the settings; the material stays with the original's camera.
  CameraFilter(const CameraFilter& other);

  /// The colour shown, an index of `colorList`.
  int colorIndex = 0;
  /// The colours (red, green, blue, alpha), filled when the behaviour starts: transparent black,
  /// then red, green, blue, yellow, magenta and cyan at alpha 0.3.
  std::array<glm::vec4, 7> colorList{};

  /// Listener of NOTICE_CHANGE_COLOR: `tag` 0 to 6 becomes `colorIndex` and the filter's colour;
  /// any other tag, or a notice before the shader is known, changes nothing.
  void OnNoticeChangeColor(int tag, const std::any& data);

  std::string_view kindName() const override { return "CameraFilter"; }

 protected:
  void onEnable() override;
  void onStart() override;
  void onDisable() override;

 private:
  /// The filter's material, created from `shader` with colour 0 when there is none yet.
  engine::Material& material();
  /// The filter's entry in the camera's image effects, or null.
  engine::ImageEffect* Effect() const;
  /// Makes sure the material exists and shows the colour of `colorIndex`.
  void Show();

  /// SHADER_NAME once the behaviour has started on a camera; empty before, or without one.
  std::string shader;
  engine::Handle<engine::Camera> _camera;
  /// Where the filter's entry stands in the camera's image effects, while it has one.
  std::optional<std::size_t> _effectIndex;
  /// NOTICE_CHANGE_COLOR, heard while enabled; a copy hears nothing until it is enabled.
  engine::Subscription _changeColor;
};

}  // namespace game
