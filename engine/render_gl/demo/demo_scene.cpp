/*
 * Builds a complete small scene in code: surroundings, light, camera, a row of solid objects,
 * sparks and a screen overlay. buildStage does the 3-D part and ends with buildUi; solid, rect and
 * label are the shared steps that create an object and give it its components. The world layout
 * uses y up with the floor at 0, and most pieces are placed so that their lower face meets the
 * floor or the top of the track at 0.12. The caller owns the scene, and running this twice on one
 * scene would add everything twice.
 */
#include "engine/render_gl/demo/demo_scene.h"

#include <cmath>
#include <string>

#include "engine/geometry/primitives.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_components.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/render_gl/backdrop.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace demo {

using namespace engine;

namespace {

// Splits 0xRRGGBB into opaque RGBA. The shifts leave higher bytes in place and the mask removes
// them: 0xff7a45 gives 255, 122 and 69, which become about 1.0, 0.48 and 0.27.
glm::vec4 hex(unsigned rgb) {
  const glm::vec3 bytes(glm::uvec3(rgb >> 16, rgb >> 8, rgb) & glm::uvec3(0xff));
  return {bytes / 255.0f, 1.0f};
}

// Each call makes a material of its own, so changing one object's colour or gloss later leaves the
// others alone. The mesh is taken by shared pointer and handed on to the filter.
Object& solid(Scene& scene, const char* name, std::shared_ptr<const Mesh> mesh, glm::vec3 at,
              glm::vec4 color, float gloss = 0.5f) {
  Object& o = scene.createObject(name);
  o.setPosition(at);
  o.addComponent<MeshFilter>(std::move(mesh));
  auto material = std::make_shared<Material>("Standard", color);
  material->setFloat("_Glossiness", gloss);
  o.addComponent<MeshRenderer>(material);
  return o;
}

// Minimum and maximum anchor are the same point, so the element does not stretch with its parent:
// size is its real size and position is the offset from that point. Anchor (0.5, 1) is the top
// centre, which is why the labels use negative y.
ui::RectTransform& rect(Object& o, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  ui::RectTransformOptions options;
  options.anchorMin = anchor;
  options.anchorMax = anchor;
  options.anchoredPosition = position;
  options.sizeDelta = size;
  return o.addComponent<ui::RectTransform>(options);
}

// A white ring with soft edges, for the reload indicator.
std::shared_ptr<const ui::Sprite> ringSprite() {
  auto sprite = std::make_shared<ui::Sprite>();
  constexpr int size = 128;
  sprite->width = size;
  sprite->height = size;
  std::vector<std::uint8_t> pixels(size * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at the pixel's centre and maps the picture to -1..1, so column 0 lands at about
      // -0.992 and column 127 at 0.992.
      const glm::vec2 p = (glm::vec2(x, y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      // d is the distance from the ring's middle line at radius 0.78. With a half width of 0.17
      // the ring spans 0.61 to 0.95 and stays clear of the picture's edge.
      const float d = std::abs(glm::length(p) - 0.78f);
      // One unit is 64 pixels here, so alpha climbs from 0 to 1 over a single pixel at either rim;
      // that is what smooths the edge.
      const float a = glm::clamp((0.17f - d) * size * 0.5f, 0.0f, 1.0f);
      std::uint8_t* px = &pixels[static_cast<std::size_t>(y * size + x) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<std::uint8_t>(a * 255.0f);
    }
  sprite->setPixels(std::move(pixels));
  return sprite;
}

// Creates two objects, the shade first and then the text itself, with the same anchor, box and
// font size, the shade 5 units lower. Only the text object is returned, so a caller that changes
// the words later has to change the shade separately.
Object& label(Scene& scene, Object& parent, const char* name, const char* text, float size,
              glm::vec2 at, glm::vec2 box, glm::vec4 color) {
  // A soft drop shadow under the letters keeps them readable over the bright sky.
  Object& shade = scene.createObject(std::string(name) + "Shadow", &parent);
  rect(shade, {0.5f, 1.0f}, at + glm::vec2(0.0f, -5.0f), box);
  auto& shadeText = shade.addComponent<ui::Text>();
  shadeText.setText(text);
  shadeText.setFontSize(size);
  shadeText.setColor({0.1f, 0.2f, 0.45f, 0.5f});
  Object& o = scene.createObject(name, &parent);
  rect(o, {0.5f, 1.0f}, at, box);
  auto& t = o.addComponent<ui::Text>();
  t.setText(text);
  t.setFontSize(size);
  t.setColor(color);
  return o;
}

void buildUi(Scene& scene) {
  Object& canvasObject = scene.createObject("Canvas");
  canvasObject.addComponent<ui::Canvas>();
  canvasObject.addComponent<ui::EventSystem>();

  label(scene, canvasObject, "Score", "SCORE 1250", 76.0f, {0.0f, -130.0f}, {900.0f, 120.0f},
        {1.0f, 1.0f, 1.0f, 1.0f});
  label(scene, canvasObject, "Level", "Level 3", 44.0f, {0.0f, -220.0f}, {900.0f, 70.0f},
        {1.0f, 1.0f, 1.0f, 0.9f});

  Object& ring = scene.createObject("Reload", &canvasObject);
  rect(ring, {1.0f, 1.0f}, {-120.0f, -140.0f}, {120.0f, 120.0f});
  auto& ringImage = ring.addComponent<ui::Image>();
  ringImage.setSprite(ringSprite());
  ringImage.setColor({1.0f, 0.82f, 0.3f, 0.95f});
  // The type must be Filled for the method, origin and amount below to matter; together they show
  // 70 percent of the ring, counted from the top.
  ringImage.setType(ui::ImageType::Filled);
  ringImage.setFillMethod(ui::FillMethod::Radial360);
  ringImage.setFillOrigin(ui::FillOrigin::Top);
  ringImage.setFillAmount(0.7f);
  ringImage.setRaycastTarget(false);

  // Same size as the button and 12 units lower (142 against 154), so a dark strip shows along its
  // lower edge. It is created before the button.
  Object& shadow = scene.createObject("ButtonShadow", &canvasObject);
  rect(shadow, {0.5f, 0.0f}, {0.0f, 142.0f}, {520.0f, 150.0f});
  shadow.addComponent<ui::Image>().setColor({0.05f, 0.1f, 0.25f, 0.25f});

  Object& button = scene.createObject("Fire", &canvasObject);
  rect(button, {0.5f, 0.0f}, {0.0f, 154.0f}, {520.0f, 150.0f});
  button.addComponent<ui::Image>().setColor(hex(0xff7a45));
  button.addComponent<ui::Button>().onClick().addListener(
      [] { engine::log::info("demo: FIRE was tapped"); });
  Object& caption = scene.createObject("Label", &button);
  caption.addComponent<ui::RectTransform>().stretchToParent();
  auto& labelText = caption.addComponent<ui::Text>();
  labelText.setText("FIRE");
  labelText.setFontSize(72.0f);
  labelText.setColor({1.0f, 1.0f, 1.0f, 1.0f});
  // The caption covers the whole button. Taking it out of pointer hits leaves taps to the button
  // underneath.
  labelText.setRaycastTarget(false);
}

}  // namespace

void buildStage(Scene& scene, int extraMeshes) {
  RenderSettings::of(scene).ambientColor = {0.52f, 0.52f, 0.58f, 1.0f};
  scene.createObject("Backdrop").addComponent<Backdrop>();

  Object& sun = scene.createObject("Sun");
  sun.setEulerAngles({52.0f, -140.0f, 0.0f});
  Light::Settings light;
  light.color = {1.0f, 0.96f, 0.88f, 1.0f};
  light.intensity = 0.85f;
  sun.addComponent<Light>(light);

  // The camera stands at x = 10.8, behind the gun at 6.2, and looks along negative x and slightly
  // down towards the target at -6.5.
  Object& cameraObject = scene.createObject("Camera");
  cameraObject.setPosition({10.8f, 5.0f, 0.0f});
  cameraObject.setEulerAngles({19.0f, -90.0f, 0.0f});
  Camera::Settings view;
  view.fieldOfView = 55.0f;
  auto& camera = cameraObject.addComponent<Camera>(view);
  // The alpha of 0.06 is the strength: the finished picture is mixed 6 percent towards this
  // colour. The shader name has to match the one the GL renderer knows, otherwise the effect is
  // left out with a warning.
  ImageEffect warm{Material("Lumo/Camera_Filter", {1.0f, 0.93f, 0.82f, 0.06f}), true};
  camera.imageEffects().push_back(warm);

  // The track the gun shoots down, and its rails.
  solid(scene, "Track", primitives::box({18.0f, 0.12f, 3.2f}), {-1.0f, 0.06f, 0.0f}, hex(0xf2f0ea),
        0.1f);
  // The rails start at z = 1.595 and the track ends at 1.6, so they overlap by a hair and no gap
  // shows between them.
  solid(scene, "RailLeft", primitives::box({18.0f, 0.3f, 0.25f}), {-1.0f, 0.15f, -1.72f},
        hex(0x5b6bd6), 0.3f);
  solid(scene, "RailRight", primitives::box({18.0f, 0.3f, 0.25f}), {-1.0f, 0.15f, 1.72f},
        hex(0x5b6bd6), 0.3f);

  // The gun.
  solid(scene, "GunBody", primitives::box({1.4f, 0.6f, 0.7f}), {6.2f, 0.55f, 0.0f}, hex(0x3b4252),
        0.7f);
  Object& barrel = solid(scene, "GunBarrel",
                         primitives::cylinder({.radius = 0.14f, .height = 1.3f, .segments = 24}),
                         {5.2f, 0.68f, 0.0f}, hex(0x2e3440), 0.8f);
  // Turns the cylinder's upright axis onto x. Its length of 1.3 then runs from x = 4.55 to 5.85,
  // and the back end sits inside the body, which begins at 5.5.
  barrel.setEulerAngles({0.0f, 0.0f, 90.0f});

  // Obstacles between the gun and the target.
  solid(scene, "BlockRed", primitives::box({0.9f, 0.9f, 0.9f}), {1.8f, 0.57f, -0.8f},
        hex(0xff5d73));
  // Height 1.6 around y = 0.92 puts the bottom at 0.12, the top of the track. A block of another
  // size needs its y changed to 0.12 plus half its height.
  solid(scene, "BlockTeal", primitives::box({0.8f, 1.6f, 0.8f}), {-0.6f, 0.92f, 0.9f},
        hex(0x2ec4b6));
  solid(scene, "BlockYellow", primitives::box({0.7f, 0.7f, 0.7f}), {-2.6f, 0.47f, -0.5f},
        hex(0xffc93c));
  solid(scene, "BallPurple", primitives::sphere({.diameter = 0.9f}), {0.4f, 0.57f, -0.1f},
        hex(0x9b5de5), 0.8f);
  solid(scene, "BallOrange", primitives::sphere({.diameter = 0.6f}), {-1.6f, 1.5f, 0.2f},
        hex(0xff9f1c), 0.8f);

  // The target: a disc facing the gun on a post.
  solid(scene, "Post", primitives::cylinder({.radius = 0.1f, .height = 1.4f}), {-6.5f, 0.82f, 0.0f},
        hex(0xd8dee9), 0.3f);
  Object& target = solid(scene, "Target",
                         primitives::disc({.radius = 0.95f, .thickness = 0.16f, .segments = 48}),
                         {-6.5f, 2.2f, 0.0f}, hex(0xf25f5c), 0.6f);
  target.setEulerAngles({0.0f, 0.0f, 90.0f});
  // Shares the target's centre but is 0.2 thick against 0.16, so its faces stand 0.02 proud on
  // both sides and do not fight with the target's in depth.
  Object& bull = solid(scene, "Bullseye",
                       primitives::disc({.radius = 0.45f, .thickness = 0.2f, .segments = 48}),
                       {-6.5f, 2.2f, 0.0f}, hex(0xffffff), 0.6f);
  bull.setEulerAngles({0.0f, 0.0f, 90.0f});

  Object& sparks = scene.createObject("Sparks");
  // The bullseye's front face is at x = -6.4, so the sparks start 0.1 in front of it, on the gun's
  // side.
  sparks.setPosition({-6.3f, 2.2f, 0.0f});
  sparks.setEulerAngles({0.0f, 90.0f, 0.0f});
  ParticleEmitter::Settings burst;
  burst.burstCount = 40;
  burst.loop = true;
  // The cycle is 0.2 seconds longer than a particle's lifetime of 1 second, which leaves a short
  // pause between bursts.
  burst.duration = 1.2f;
  burst.lifetime = 1.0f;
  burst.speed = 2.6f;
  burst.size = 0.14f;
  burst.spread = 70.0f;
  burst.gravity = 3.0f;
  burst.startColor = {1.0f, 0.85f, 0.35f, 1.0f};
  sparks.addComponent<ParticleEmitter>(burst);

  for (int i = 0; i < extraMeshes; ++i) {
    // Ten places 1.1 apart, from x = 4.0 down to -5.9; the first ten markers stand on one side of
    // the track and later ones on the other. Marker 13 gets x = 4.0 - 3 × 1.1 = 0.7 and z = 2.4.
    // Zero or a negative count adds none.
    const float x = 4.0f - static_cast<float>(i % 10) * 1.1f;
    const float z = i < 10 ? -2.4f : 2.4f;
    solid(scene, "Marker", primitives::box({0.3f, 0.3f, 0.3f}), {x, 0.15f, z},
          hex(i % 2 ? 0x9ad1ff : 0xffb3c6), 0.2f);
  }

  buildUi(scene);
}

}  // namespace demo
