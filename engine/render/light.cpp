/*
 * Takes a light's direction from its object's rotation and gives the scene its optional ambient
 * colour on entry.
 */
#include "engine/render/light.h"

#include "engine/render/render_settings.h"
#include "engine/scene/object.h"

namespace engine {

glm::vec3 Light::direction() const {
  return object().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

void Light::onEnterScene() {
  if (_settings.sceneAmbient)
    RenderSettings::of(*object().scene()).ambientColor = *_settings.sceneAmbient;
}

}  // namespace engine
