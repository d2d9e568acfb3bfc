/*
 * Finds a scene's main camera and converts between world space and screen pixels. Cameras add
 * themselves to the scene's render state on entering it, and main searches that list. viewMatrix
 * and projectionMatrix together give worldToScreenPoint its result, while screenPointToRay goes
 * the other way directly from the field of view, without inverting a matrix. Screen origin is
 * bottom-left.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/scene_state.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

Camera* Camera::main(Scene& scene) {
  // The first match in the list wins when several cameras are marked main; handles that yield null
  // are skipped.
  for (const auto& h : render_detail::sceneState(scene).cameras) {
    Camera* camera = h.get();
    if (camera && camera->_settings.isMain && camera->_enabled &&
        camera->object().activeInHierarchy() && !camera->object().destroyed())
      return camera;
  }
  return nullptr;
}

void Camera::onEnterScene() {
  render_detail::sceneState(*object().scene()).cameras.emplace_back(this);
}

ImageEffect* Camera::findImageEffect(std::string_view shader) {
  for (auto& effect : _effects)
    if (effect.material.shader() == shader) return &effect;
  return nullptr;
}

glm::vec3 Camera::forward() const {
  return object().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::mat4 Camera::viewMatrix() const {
  const glm::mat4 toLocal = glm::mat4_cast(glm::conjugate(object().rotation())) *
                            glm::translate(glm::mat4(1.0f), -object().position());
  // The object looks along +z but OpenGL's eye space along -z, so z is mirrored: a point 5 ahead
  // gets eye z -5.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * toLocal;
}

glm::mat4 Camera::projectionMatrix(float aspectRatio) const {
  return glm::perspective(glm::radians(_settings.fieldOfView), aspectRatio, _settings.nearClip,
                          _settings.farClip);
}

float Camera::aspect(int screenWidth, int screenHeight) const {
  return screenWidth > 0 && screenHeight > 0
             ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight)
             : 1.0f;
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world, int screenWidth, int screenHeight) const {
  const glm::vec4 eye = viewMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projectionMatrix(aspect(screenWidth, screenHeight)) * eye;
  const float depth = -eye.z;
  const glm::vec2 size(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  // w is the depth here, so it is 0 in the camera's own plane, where the division below is
  // impossible; the screen's centre stands in.
  if (clip.w == 0.0f) return glm::vec3(size * 0.5f, depth);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec3((ndc * 0.5f + 0.5f) * size, depth);
}

Ray Camera::screenPointToRay(glm::vec2 screen, int screenWidth, int screenHeight) const {
  const glm::vec2 size(static_cast<float>(std::max(screenWidth, 1)),
                       static_cast<float>(std::max(screenHeight, 1)));
  const glm::vec2 ndc = screen / size * 2.0f - 1.0f;
  const float halfHeight = std::tan(glm::radians(_settings.fieldOfView) * 0.5f);
  // One unit along the view, in the camera's own axes (+z forward).
  const glm::vec3 local(ndc.x * halfHeight * aspect(screenWidth, screenHeight), ndc.y * halfHeight,
                        1.0f);
  const glm::vec3 along = object().rotation() * local;
  // `along` has a forward part of exactly 1, so scaling it by nearClip before normalizing starts
  // the ray on the near plane, even off centre.
  return Ray{object().position() + along * _settings.nearClip, glm::normalize(along)};
}

}  // namespace engine
