// Runs under Xvfb through CTest; every test that needs a GL context skips without a display.

#include "engine/render_gl/gl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/primitives.h"
#include "engine/log/log.h"
#include "engine/platform/app.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_components.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/render_gl/backdrop.h"
#include "engine/render_gl/demo/demo_scene.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

using test_support::allocations;
using test_support::countAllocations;

// The pixel positions in the tests rest on this size; (80, 120) is the middle of the picture.
constexpr int kWidth = 160;
constexpr int kHeight = 240;

using test_support::LogCapture;

// One frame read back as tightly packed RGBA rows, the bottom row first as OpenGL gives them.
struct Pixels {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  /// From the bottom left.
  glm::ivec3 at(int x, int y) const {
    // Four bytes a pixel: at(80, 120) in a picture 160 wide starts at (120 * 160 + 80) * 4 =
    // 77120. The cast comes first so the sum is done in size_t.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  glm::ivec3 center() const { return at(width / 2, height / 2); }
};

::testing::AssertionResult near(glm::ivec3 got, glm::ivec3 want, int tolerance = 3) {
  // Each channel is held to the tolerance by itself, so a large error in one is not averaged away
  // by the others.
  const glm::ivec3 d = glm::abs(got - want);
  if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x << ", "
         << want.y << ", " << want.z << ") within " << tolerance;
}

glm::ivec3 bytes(glm::vec3 color) {
  // Turns a colour from 0 to 1 into the bytes a picture holds: 0.8 becomes 204.
  return glm::ivec3(glm::round(color * 255.0f));
}

// No window has been opened yet when this runs, so no context is current.
TEST(GlRendererWithoutContext, FallsBackToTheNullRendererWithALoggedError) {
  LogCapture capture;
  auto renderer = createGlRenderer();
  EXPECT_NE(dynamic_cast<NullRenderer*>(renderer.get()), nullptr);
  EXPECT_FALSE(capture.errors.empty());
}

class GlRender : public ::testing::Test {
 protected:
  // The window and its context are opened once for the whole suite, while each test gets a fresh
  // renderer. Upload and text counts therefore start from zero in every test.
  static void SetUpTestSuite() {
    WindowDesc desc;
    desc.title = "gl_render_test";
    // CTest runs the suite once on each API.
    const char* api = std::getenv("VELTRAP_TEST_GL");
    // Any value but "es3", or none at all, leaves the window's default API.
    wantsEs = api && std::string(api) == "es3";
    if (wantsEs) desc.api = GraphicsApi::OpenGLES30;
    window = createWindow(desc);
  }
  // Closed here rather than with the other statics at exit, after the last test's renderer has
  // been destroyed with its fixture.
  static void TearDownTestSuite() { window.reset(); }
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so the tests can use the renderer
    // without checking it.
    if (!window || window->api() == GraphicsApi::None) GTEST_SKIP() << "no display with OpenGL";
    ASSERT_EQ(window->api() == GraphicsApi::OpenGLES30, wantsEs) << "the window has the other API";
    // The pictures below are those of the full picture, whatever the driver.
    renderer = createGlRenderer(GlRendererDesc{.quality = RenderQuality::High});
    // createGlRenderer reports failure by handing back a NullRenderer, not a null pointer, so the
    // type is what has to be checked.
    ASSERT_EQ(dynamic_cast<NullRenderer*>(renderer.get()), nullptr);
  }

  // Renders one frame and reads it back. The screen size is set first, because the canvases are
  // laid out for it and would otherwise not match the picture.
  Pixels draw(Scene& scene, int width = kWidth, int height = kHeight) {
    ui::setScreenSize(scene, static_cast<float>(width), static_cast<float>(height));
    renderer->render(scene, width, height);
    Pixels p;
    p.width = width;
    p.height = height;
    EXPECT_TRUE(renderer->readPixels(0, 0, width, height, p.rgba));
    return p;
  }

  // A camera at the origin looking along +z.
  Camera& camera(Scene& scene, glm::vec4 clear = {0.1f, 0.2f, 0.3f, 1.0f}) {
    Camera::Settings s;
    s.clearColor = clear;
    return scene.createObject("Camera").addComponent<Camera>(s);
  }

  // The mesh may be shared between objects, but each call makes a material of its own.
  Object& mesh(Scene& scene, std::shared_ptr<const Mesh> shape, glm::vec3 at, glm::vec4 color,
               const char* shader = "Unlit") {
    Object& o = scene.createObject("Mesh");
    o.setPosition(at);
    o.addComponent<MeshFilter>(std::move(shape));
    o.addComponent<MeshRenderer>(std::make_shared<Material>(shader, color));
    return o;
  }

  // Both anchors sit in the parent's lower left corner, so under the canvas `center` counts pixels
  // from the bottom left, just as Pixels::at does.
  Object& uiObject(Scene& scene, Object* parent, glm::vec2 center, glm::vec2 size) {
    Object& o = scene.createObject("UI", parent);
    ui::RectTransformOptions r;
    r.anchorMin = r.anchorMax = glm::vec2(0.0f);
    r.anchoredPosition = center;
    r.sizeDelta = size;
    o.addComponent<ui::RectTransform>(r);
    return o;
  }

  Object& canvas(Scene& scene) {
    Object& c = scene.createObject("Canvas");
    ui::CanvasOptions options;
    // The reference resolution equals the default picture size, so one canvas unit is one pixel.
    options.referenceResolution = {kWidth, kHeight};
    c.addComponent<ui::Canvas>(options);
    return c;
  }

  static std::unique_ptr<Window> window;
  static bool wantsEs;
  std::unique_ptr<Renderer> renderer;
};

std::unique_ptr<Window> GlRender::window;
bool GlRender::wantsEs = false;

TEST_F(GlRender, TheCameraSeesAnUnlitMeshInItsColourWithTheClearColourAround) {
  Scene scene;
  camera(scene);
  // The box's front face is at z = 5, and it is small enough to leave the corners to the clear
  // colour.
  mesh(scene, primitives::box({2.0f, 2.0f, 2.0f}), {0.0f, 0.0f, 6.0f}, {0.8f, 0.2f, 0.1f, 1.0f});
  const Pixels p = draw(scene);
  EXPECT_TRUE(near(p.center(), bytes({0.8f, 0.2f, 0.1f})));
  EXPECT_TRUE(near(p.at(2, 2), bytes({0.1f, 0.2f, 0.3f})));
  EXPECT_TRUE(near(p.at(kWidth - 3, kHeight - 3), bytes({0.1f, 0.2f, 0.3f})));
}

TEST_F(GlRender, VertexColoursTintTheMaterialColour) {
  Scene scene;
  camera(scene);
  MeshBuilder builder;
  // The two colours are multiplied by channel: green is 1.0 * 0.5 = 0.5, while red and blue keep
  // the vertex colour's 0.2 and 0.4.
  builder.setColor({0.2f, 1.0f, 0.4f, 1.0f});
  // Facing the camera, which looks along +z: counter-clockwise seen from −z.
  builder.addQuad({2, -2, 3}, {-2, -2, 3}, {-2, 2, 3}, {2, 2, 3});
  mesh(scene, builder.build(), glm::vec3(0.0f), {1.0f, 0.5f, 1.0f, 1.0f});
  EXPECT_TRUE(near(draw(scene).center(), bytes({0.2f, 0.5f, 0.4f})));
}

TEST_F(GlRender, ParticlesShowAsSoftSpotsFacingTheCamera) {
  Scene scene;
  camera(scene, {0.0f, 0.0f, 0.0f, 1.0f});
  Object& sparks = scene.createObject("Sparks");
  sparks.setPosition({0.0f, 0.0f, 4.0f});
  ParticleEmitter::Settings s;
  // A single particle that stands still, and lives so long that the short tick below barely ages
  // it, makes a spot whose place and colour are known.
  s.burstCount = 1;
  s.speed = 0.0f;
  s.size = 1.0f;
  s.lifetime = 100.0f;
  s.startColor = {1.0f, 0.8f, 0.0f, 1.0f};
  sparks.addComponent<ParticleEmitter>(s);
  // The particle has to be emitted by a tick before there is anything to draw.
  scene.tick(0.02f);
  const Pixels p = draw(scene);
  EXPECT_TRUE(near(p.center(), {255, 204, 0}, 6));
  // 18 pixels out is still on the spot but well past its bright middle; 40 pixels out is past its
  // edge.
  const glm::ivec3 rim = p.at(kWidth / 2 + 18, kHeight / 2);
  EXPECT_LT(rim.x, 200) << "the spot fades towards its edge";
  EXPECT_GT(rim.x, 0);
  EXPECT_TRUE(near(p.at(kWidth / 2 + 40, kHeight / 2), {0, 0, 0}));
}

TEST_F(GlRender, TheSideOfAMeshFacingTheLightIsBrighterThanTheSideAway) {
  Scene scene;
  camera(scene);
  // Some ambient light keeps the side away from the sun from being black, so the test compares two
  // shaded sides.
  RenderSettings::of(scene).ambientColor = {0.2f, 0.2f, 0.2f, 1.0f};
  Object& sun = scene.createObject("Sun");
  sun.setEulerAngles({0.0f, 90.0f, 0.0f});  // shining towards +x: lights the −x side
  sun.addComponent<Light>();
  mesh(scene, primitives::sphere({.diameter = 2.0f}), {0.0f, 0.0f, 5.0f}, {0.7f, 0.7f, 0.7f, 1.0f},
       "Standard");
  const Pixels p = draw(scene);
  // The camera's right is world +x, so the lit side is on the left of the screen.
  const int lit = p.at(kWidth / 2 - 25, kHeight / 2).x;
  // As far right of the middle as the other sample is left of it, so only the light's direction
  // sets them apart.
  const int dark = p.at(kWidth / 2 + 25, kHeight / 2).x;
  EXPECT_GT(lit, dark + 40) << "lit " << lit << ", away " << dark;
}

TEST_F(GlRender, TheCameraFilterMixesThePictureWithItsColourByItsAlpha) {
  struct Case {
    const char* what;
    std::vector<ImageEffect> effects;
    glm::vec3 expected;
  };
  const glm::vec3 src(0.4f, 0.6f, 0.2f);
  auto filter = [](glm::vec4 color, bool on = true) {
    return ImageEffect{Material("Lumo/Camera_Filter", color), on};
  };
  // An effect mixes the picture towards its colour by alpha. In "two in order" red goes from 0.4
  // to 0.2 under the black and then to 0.6 under the white; the other way round it would end at
  // 0.35, so the order is tested too.
  const Case cases[] = {
      {"none", {}, src},
      {"alpha 0", {filter({1, 0, 0, 0})}, src},
      {"alpha 1", {filter({1, 0, 0, 1})}, {1, 0, 0}},
      {"alpha 0.5", {filter({1, 1, 1, 0.5f})}, glm::mix(src, glm::vec3(1.0f), 0.5f)},
      {"disabled", {filter({1, 0, 0, 1}, false)}, src},
      {"two in order",
       {filter({0, 0, 0, 0.5f}), filter({1, 1, 1, 0.5f})},
       glm::mix(glm::mix(src, glm::vec3(0.0f), 0.5f), glm::vec3(1.0f), 0.5f)},
  };
  for (const Case& c : cases) {
    Scene scene;
    Camera& cam = camera(scene);
    cam.imageEffects() = c.effects;
    mesh(scene, primitives::box({3.0f, 3.0f, 1.0f}), {0.0f, 0.0f, 4.0f}, glm::vec4(src, 1.0f));
    EXPECT_TRUE(near(draw(scene).center(), bytes(c.expected))) << c.what;
  }
}

TEST_F(GlRender, TheBackdropPutsTheSkyAboveTheHorizonAndTheFloorBelow) {
  for (const bool floor : {true, false}) {
    Scene scene;
    // Red is in neither the sky nor the floor to this degree, so any gap in the backdrop shows.
    Camera& cam = camera(scene, {1.0f, 0.0f, 0.0f, 1.0f});
    // Raised above the ground, so that the floor fills the lower part of the picture.
    cam.object().setPosition({0.0f, 2.0f, 0.0f});
    Backdrop::Settings s;
    s.skyTop = {0.2f, 0.4f, 0.9f};
    s.skyHorizon = {0.8f, 0.9f, 1.0f};
    s.floorColor = {0.3f, 0.7f, 0.3f};
    s.showFloor = floor;
    scene.createObject("Backdrop").addComponent<Backdrop>(s);
    Object& sun = scene.createObject("Sun");
    sun.setEulerAngles({60.0f, 30.0f, 0.0f});
    sun.addComponent<Light>();
    const Pixels p = draw(scene);
    // Sampled near the very top and bottom, far from the horizon where the sky's two colours
    // blend.
    const glm::ivec3 top = p.at(kWidth / 2, kHeight - 2);
    const glm::ivec3 bottom = p.at(kWidth / 2, 2);
    EXPECT_GT(top.z, top.x + 60) << "the sky is blue up high";
    EXPECT_LT(bottom.x, 230) << "no clear colour shows";
    if (floor)
      EXPECT_GT(bottom.y, bottom.z + 40) << "the floor below is green";
    else
      EXPECT_GT(bottom.z, bottom.y) << "without a floor the sky goes on below";
  }
}

TEST_F(GlRender, AMeshLyingOnTheFloorCoversItWithoutFighting) {
  Scene scene;
  Camera& cam = camera(scene);
  // From a height of 3 and tilted down by 20 degrees, the middle of the view meets the ground
  // about 8.2 ahead, at z = 2.2, close to the middle of the plane.
  cam.object().setPosition({0.0f, 3.0f, -6.0f});
  cam.object().setEulerAngles({20.0f, 0.0f, 0.0f});
  scene.createObject("Backdrop").addComponent<Backdrop>();
  mesh(scene, primitives::plane({6.0f, 6.0f}), {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
  const Pixels p = draw(scene);
  // Two surfaces at one depth fight in patches, so a single pixel could be right by chance. The
  // samples stay at or below the middle, where the plane fills the view.
  for (int dx : {-30, -10, 0, 10, 30})
    for (int dy : {-20, -8, 0})
      EXPECT_TRUE(near(p.at(kWidth / 2 + dx, kHeight / 2 + dy), {0, 255, 0}, 2))
          << "at " << dx << ", " << dy;
}

TEST_F(GlRender, MeshesAreUploadedOnceAndLetGoWhenTheyAreGone) {
  Scene scene;
  camera(scene);
  // Three objects use this one mesh and a fourth uses a sphere, so two uploads are due however
  // many frames are drawn.
  auto shared = primitives::box();
  for (int i = 0; i < 3; ++i)
    mesh(scene, shared, {static_cast<float>(i) - 1.0f, 0.0f, 6.0f}, glm::vec4(1.0f));
  mesh(scene, primitives::sphere(), {0.0f, 1.5f, 6.0f}, glm::vec4(1.0f));
  draw(scene);
  draw(scene);
  EXPECT_EQ(glRendererStats(*renderer).meshUploads, 2u);

  // Chunks come and go: their uploads are let go once their meshes are.
  for (int round = 0; round < 3; ++round) {
    std::vector<Object*> chunks;
    for (int i = 0; i < 40; ++i) {
      // A newly generated mesh each time, even though the shapes are alike, so each of the 3 * 40
      // = 120 counts as an upload.
      Mesh fresh = primitives::generate(BoxShape{glm::vec3(0.1f)});
      chunks.push_back(&mesh(scene, std::make_shared<const Mesh>(std::move(fresh)),
                             {0.0f, -1.0f, 6.0f}, glm::vec4(1.0f)));
    }
    draw(scene);
    // The objects hold the last references to their meshes. Destroying them is what lets the
    // renderer drop the uploads.
    for (Object* c : chunks) scene.destroyImmediate(*c);
  }
  draw(scene);
  const GlRendererStats stats = glRendererStats(*renderer);
  EXPECT_EQ(stats.meshUploads, 2u + 120u);
  // Only a lower number is asked for, as the renderer need not let go of every upload at once.
  EXPECT_LT(stats.meshesKept, 2u + 120u);
}

TEST_F(GlRender, AMeshOutOfSightIsUploadedOnlyOnceItComesIntoView) {
  Scene scene;
  camera(scene);
  // At z = -6 the box lies behind a camera that looks along +z.
  Object& box = mesh(scene, primitives::box(), {0.0f, 0.0f, -6.0f}, glm::vec4(1.0f));
  draw(scene);
  EXPECT_EQ(glRendererStats(*renderer).meshUploads, 0u) << "behind the camera";
  box.setPosition({0.0f, 0.0f, 6.0f});
  draw(scene);
  EXPECT_EQ(glRendererStats(*renderer).meshUploads, 1u);
}

TEST_F(GlRender, AtLowQualityAFrameHandedOverInPartsIsTheSamePicture) {
  Scene scene;
  demo::buildStage(scene, 7);
  scene.tick(0.3f);
  // Replaces the fixture's high quality renderer. The scene is not ticked again between the two
  // pictures, so only the way the frame is handed over can differ.
  renderer =
      createGlRenderer(GlRendererDesc{.quality = RenderQuality::Low, .lowTrianglesPerPart = 0});
  // Each renderer's second frame is compared: softpipe draws a renderer's first frame a little
  // differently from the ones after it, parts or not.
  draw(scene);
  const Pixels whole = draw(scene);
  renderer =
      createGlRenderer(GlRendererDesc{.quality = RenderQuality::Low, .lowTrianglesPerPart = 64});
  draw(scene);
  const Pixels parts = draw(scene);
  // Byte for byte, with no tolerance. Comparing inside EXPECT_TRUE also keeps a failure from
  // printing the contents of both pictures.
  EXPECT_TRUE(whole.rgba == parts.rgba);
}

TEST_F(GlRender, ASteadyFrameAllocatesNothing) {
  Scene scene;
  demo::buildStage(scene, 7);
  scene.tick(0.3f);
  // Two frames first, so that uploads and buffers that grow on first use are done before the count
  // starts.
  draw(scene);
  draw(scene);
  allocations = 0;
  countAllocations = true;
  // Calls render directly, as draw would allocate the vector for the pixels it reads back.
  renderer->render(scene, kWidth, kHeight);
  // Switched off before the check, so that the test framework's own allocations are not counted.
  countAllocations = false;
  EXPECT_EQ(allocations, 0);
}

TEST_F(GlRender, UiQuadsDrawOverTheSceneInTheirColour) {
  Scene scene;
  camera(scene);
  // Large and near enough to lie behind every pixel sampled below.
  mesh(scene, primitives::box({5.0f, 5.0f, 1.0f}), {0.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  Object& c = canvas(scene);
  uiObject(scene, &c, {80.0f, 120.0f}, {40.0f, 40.0f})
      .addComponent<ui::Image>()
      .setColor({0.0f, 0.0f, 1.0f, 1.0f});
  // White at alpha 0.5 over red keeps red at 255 and lifts green and blue to half of 255, about
  // 128.
  uiObject(scene, &c, {80.0f, 60.0f}, {40.0f, 40.0f})
      .addComponent<ui::Image>()
      .setColor({1.0f, 1.0f, 1.0f, 0.5f});
  const Pixels p = draw(scene);
  EXPECT_TRUE(near(p.at(80, 120), {0, 0, 255}));
  EXPECT_TRUE(near(p.at(80, 60), {255, 128, 128}, 4)) << "half see-through white over red";
  // Above both images, where the scene must show unchanged.
  EXPECT_TRUE(near(p.at(80, 180), {255, 0, 0}));
}

TEST_F(GlRender, ARadialFillShowsTheSweptPartOfItsImageOnly) {
  struct Case {
    float amount;
    ui::FillOrigin origin;
    bool clockwise;
    // Which quarters show: upper right, upper left, lower left, lower right.
    std::array<bool, 4> shown;
  };
  // A quarter from the top, clockwise, sweeps the upper right; the other way it sweeps the upper
  // left. Half from the bottom, clockwise, goes up the left side: lower left, then upper left.
  const Case cases[] = {
      {0.25f, ui::FillOrigin::Top, true, {true, false, false, false}},
      {0.25f, ui::FillOrigin::Top, false, {false, true, false, false}},
      {0.5f, ui::FillOrigin::Bottom, true, {false, true, true, false}},
      {0.75f, ui::FillOrigin::Right, false, {true, true, true, false}},
      {1.0f, ui::FillOrigin::Left, true, {true, true, true, true}},
  };
  // The image is 80 wide and high, so 20 from its centre each way is the middle of a quarter,
  // clear of the sweep's edges. The order is that of Case::shown.
  const glm::ivec2 quarter[4] = {{20, 20}, {-20, 20}, {-20, -20}, {20, -20}};
  for (const Case& c : cases) {
    Scene scene;
    Object& root = canvas(scene);
    auto& image = uiObject(scene, &root, {80.0f, 120.0f}, {80.0f, 80.0f}).addComponent<ui::Image>();
    image.setColor({1.0f, 1.0f, 1.0f, 1.0f});
    image.setType(ui::ImageType::Filled);
    image.setFillMethod(ui::FillMethod::Radial360);
    image.setFillOrigin(c.origin);
    image.setFillClockwise(c.clockwise);
    image.setFillAmount(c.amount);
    const Pixels p = draw(scene);
    // There is no camera and nothing else is drawn, so a bright pixel can come only from the
    // image.
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(p.at(80 + quarter[q].x, 120 + quarter[q].y).x > 128, c.shown[q])
          << "amount " << c.amount << ", quarter " << q;
  }
}

TEST_F(GlRender, AMaskClipsWhatLiesBelowItToItsRect) {
  Scene scene;
  Object& root = canvas(scene);
  // The mask covers x from 60 to 100 and y from 100 to 140.
  Object& frame = uiObject(scene, &root, {80.0f, 120.0f}, {40.0f, 40.0f});
  frame.addComponent<ui::Image>().setColor({0.0f, 0.0f, 0.0f, 1.0f});
  // The frame's own black image is not drawn but still gives the mask its shape.
  frame.addComponent<ui::Mask>().setShowMaskGraphic(false);
  Object& content = scene.createObject("Content", &frame);
  ui::RectTransformOptions large;
  // Three times the mask's size, so the content reaches past it on every side; (80, 150) is 10
  // pixels above the mask.
  large.sizeDelta = {120.0f, 120.0f};
  content.addComponent<ui::RectTransform>(large);
  content.addComponent<ui::Image>().setColor({0.0f, 1.0f, 0.0f, 1.0f});
  const Pixels p = draw(scene);
  EXPECT_TRUE(near(p.at(80, 120), {0, 255, 0}));
  EXPECT_TRUE(near(p.at(80, 150), {0, 0, 0})) << "inside the content, outside the mask";
}

TEST_F(GlRender, TextIsSetInItsColourInsideItsRectAndKeptForTheNextFrame) {
  Scene scene;
  Object& root = canvas(scene);
  auto& text = uiObject(scene, &root, {80.0f, 120.0f}, {150.0f, 60.0f}).addComponent<ui::Text>();
  text.setText("HELLO");
  text.setFontSize(36.0f);
  text.setColor({1.0f, 1.0f, 0.0f, 1.0f});
  Pixels p = draw(scene);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const glm::ivec3 c = p.at(x, y);
      // Counts only strongly yellow pixels. The soft edges of the letters are passed over, so they
      // cannot tip either count.
      if (c.x < 200 || c.y < 200 || c.z > 60) continue;
      // The rect of 150 by 60 around (80, 120) spans x from 5 to 155 and y from 90 to 150.
      const bool in = x >= 5 && x < 155 && y >= 90 && y < 150;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 150) << "yellow letters";
  EXPECT_EQ(outside, 0);

  // The same text drawn again is reused, so one is kept after two frames.
  draw(scene);
  EXPECT_EQ(glRendererStats(*renderer).textsKept, 1u);
  // The colour is part of what a kept text is looked up by, so a new one is made beside the old.
  text.setColor({0.0f, 1.0f, 1.0f, 1.0f});
  draw(scene);
  EXPECT_EQ(glRendererStats(*renderer).textsKept, 2u);
  EXPECT_EQ(releaseUnusedTexts(*renderer), 1u) << "short of memory, the yellow one not drawn goes";
  EXPECT_EQ(glRendererStats(*renderer).textsKept, 1u);
}

TEST_F(GlRender, AtLowQualityTheSceneStillFillsTheWindowAndTheUiKeepsItsPixels) {
  // Replaces the renderer from SetUp, which asked for high quality.
  renderer = createGlRenderer(GlRendererDesc{.quality = RenderQuality::Low});
  ASSERT_EQ(glRendererQuality(*renderer), RenderQuality::Low);
  Scene scene;
  camera(scene);
  mesh(scene, primitives::box({2.0f, 2.0f, 2.0f}), {0.0f, 0.0f, 6.0f}, {0.8f, 0.2f, 0.1f, 1.0f});
  Object& c = canvas(scene);
  // Centred at 20.5, the image covers exactly the pixel from 20 to 21. Any scaling of the UI along
  // with the scene would blur it into its neighbour, which is checked last.
  uiObject(scene, &c, {20.5f, 20.5f}, {1.0f, 1.0f})
      .addComponent<ui::Image>()
      .setColor({1.0f, 1.0f, 1.0f, 1.0f});
  const Pixels p = draw(scene);
  EXPECT_TRUE(near(p.center(), bytes({0.8f, 0.2f, 0.1f})));
  EXPECT_TRUE(near(p.at(kWidth - 3, kHeight - 3), bytes({0.1f, 0.2f, 0.3f})));
  EXPECT_TRUE(near(p.at(20, 20), {255, 255, 255})) << "a one-pixel image stays one sharp pixel";
  EXPECT_TRUE(near(p.at(21, 20), bytes({0.1f, 0.2f, 0.3f})));
}

TEST_F(GlRender, ReadingPixelsOutsideTheFrameIsRefusedAndLogged) {
  Scene scene;
  camera(scene);
  draw(scene);
  // Starts after the draw, so that only the two refusals are counted.
  LogCapture capture;
  std::vector<std::uint8_t> rgba;
  // One column too many, then a start left of the frame. Both leave the vector as it was.
  EXPECT_FALSE(renderer->readPixels(0, 0, kWidth + 1, kHeight, rgba));
  EXPECT_FALSE(renderer->readPixels(-1, 0, 4, 4, rgba));
  EXPECT_TRUE(rgba.empty());
  EXPECT_EQ(capture.errors.size(), 2u);
}

TEST(RenderQualityChoice, SoftwareAndHiddenRenderersDrawLowAndEverythingElseHigh) {
  // "ANGLE" by itself decides nothing: with SwiftShader in the name the choice is low, with Adreno
  // it is high. The name browsers give in place of the real one counts as low, an empty name as
  // high.
  const std::pair<const char*, RenderQuality> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", RenderQuality::Low},
      {"softpipe", RenderQuality::Low},
      {"Google SwiftShader", RenderQuality::Low},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)",
       RenderQuality::Low},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderQuality::High},
      {"Adreno (TM) 640", RenderQuality::High},
      {"Mali-G78", RenderQuality::High},
      {"WebKit WebGL", RenderQuality::Low},
      {"ANGLE (Qualcomm, Adreno (TM) 640, OpenGL ES 3.2)", RenderQuality::High},
      {"", RenderQuality::High},
  };
  for (const auto& [name, quality] : cases) EXPECT_EQ(qualityForRenderer(name), quality) << name;
}

// The first frame a run shows may come after the window was resized: its frames so far were held
// back (drawn into the buffers of the first size, never presented).
TEST(ResizedWindow, TheFirstFrameShownAfterAResizeFillsTheWholeWindow) {
  // Goes through App with a window of its own rather than the fixture's, since holding frames back
  // and saving screenshots are App's work.
  AppDesc desc;
  desc.window.title = "gl_render_test resized";
  desc.window.width = kWidth;
  desc.window.height = kHeight;
  const char* api = std::getenv("VELTRAP_TEST_GL");
  if (api && std::string(api) == "es3") desc.window.api = GraphicsApi::OpenGLES30;
  desc.renderer.quality = RenderQuality::High;
  App app(desc);
  if (app.window().api() == GraphicsApi::None) GTEST_SKIP() << "no display with OpenGL";
  Scene scene;
  Camera::Settings settings;
  settings.clearColor = {0.1f, 0.2f, 0.3f, 1.0f};
  scene.createObject("Camera").addComponent<Camera>(settings);
  Object& box = scene.createObject("Box");
  box.setPosition({0.0f, 0.0f, 6.0f});
  box.addComponent<MeshFilter>(primitives::box({2.0f, 2.0f, 2.0f}));
  box.addComponent<MeshRenderer>(
      std::make_shared<Material>("Unlit", glm::vec4(0.8f, 0.2f, 0.1f, 1.0f)));
  Object& canvas = scene.createObject("Canvas");
  ui::CanvasOptions options;
  options.referenceResolution = {kWidth, kHeight};
  canvas.addComponent<ui::Canvas>(options);
  Object& corner = scene.createObject("Corner", &canvas);
  ui::RectTransformOptions rect;
  // Anchored to the canvas's upper right corner, so the image shows there only if the UI was laid
  // out for the new size.
  rect.anchorMin = rect.anchorMax = glm::vec2(1.0f);
  rect.sizeDelta = {16.0f, 16.0f};
  corner.addComponent<ui::RectTransform>(rect);
  corner.addComponent<ui::Image>().setColor({1.0f, 1.0f, 1.0f, 1.0f});
  app.attach(scene);
  // The condition never comes true and the limit is far beyond two frames, so the first frame is
  // drawn but held back at the old size.
  app.holdDrawingUntil([] { return false; }, 1000.0f);
  app.frame(1.0f / 60.0f);

  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 2 * kWidth, 2 * kHeight);
  // The resize reaches the program as events, which have to be fetched before the window's size is
  // asked for.
  SDL_PumpEvents();
  if (app.window().drawableSize() != glm::ivec2(2 * kWidth, 2 * kHeight))
    GTEST_SKIP() << "the display did not resize the window";
  const std::string path =
      (std::filesystem::temp_directory_path() / "veltrap_gl_render_test_resized.png").string();
  // Asked for before the frame, as the picture is taken while that frame is drawn.
  app.requestScreenshot(path);
  app.frame(1.0f / 60.0f);
  // The scene is declared after the app and so is destroyed first; detaching ends the app's use of
  // it before that.
  app.detach();
  ASSERT_TRUE(app.screenshotSaved());
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // Converted so that the bytes are R, G, B, A in memory whatever format the file was loaded in.
  // The result is a new surface, so both have to be freed.
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);
  // From the top left, as the file has it.
  auto at = [image](int x, int y) {
    // Rows are stepped by pitch, since a surface may pad them beyond width * 4 bytes.
    const auto* p = static_cast<const std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
    return glm::ivec3(p[0], p[1], p[2]);
  };
  EXPECT_EQ(image->w, 2 * kWidth);
  // The window is now 320 by 480, so its middle is at (160, 240). A picture still drawn at the
  // first size would miss it.
  EXPECT_TRUE(near(at(kWidth, kHeight), bytes({0.8f, 0.2f, 0.1f}))) << "the scene's middle";
  EXPECT_TRUE(near(at(2 * kWidth - 4, 3), {255, 255, 255})) << "the UI's top-right corner";
  EXPECT_TRUE(near(at(2 * kWidth - 4, 2 * kHeight - 4), bytes({0.1f, 0.2f, 0.3f})));
  SDL_FreeSurface(image);
}

TEST(Screenshot, APngHoldsThePixelsTopRowFirst) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "veltrap_gl_render_test.png").string();
  // Two rows, bottom red, top blue, as readPixels gives them.
  const std::vector<std::uint8_t> rgba = {255, 0, 0,   255, 255, 0, 0,   255,
                                          0,   0, 255, 255, 0,   0, 255, 255};
  ASSERT_TRUE(savePng(path, 2, 2, rgba));
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  const auto* px = static_cast<const std::uint8_t*>(converted->pixels);
  // Byte 2 is the blue of the first pixel. The byte at pitch is the red of the second row's first
  // pixel.
  EXPECT_EQ(px[2], 255) << "the first PNG row is the top one";
  EXPECT_EQ(px[converted->pitch], 255) << "the last is the bottom one";
  SDL_FreeSurface(converted);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);

  LogCapture capture;
  // A picture of 3 by 3 needs 36 bytes and only 16 are given. The next call has the right size but
  // no folder to write to.
  EXPECT_FALSE(savePng(path, 3, 3, rgba));
  EXPECT_FALSE(savePng("/no/such/folder/x.png", 2, 2, rgba));
  EXPECT_EQ(capture.errors.size(), 2u);
}

// Checks the picture render_demo saved (CTest runs the demo first and names the file).
TEST(DemoScreenshot, ShowsSkyTrackAndAReadableButton) {
  const char* path = std::getenv("VELTRAP_DEMO_PNG");
  if (!path || !std::filesystem::exists(path))
    GTEST_SKIP() << "no demo screenshot (VELTRAP_DEMO_PNG), as there was no display to take it";
  SDL_Surface* loaded = IMG_Load(path);
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  // The positions below are fixed pixels of a picture this size, so another size has to stop the
  // test here.
  ASSERT_EQ(image->w, 540);
  ASSERT_EQ(image->h, 960);
  // From the top left, as the file has it.
  auto at = [image](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
    return glm::ivec3(p[0], p[1], p[2]);
  };
  const glm::ivec3 sky = at(20, 20);
  EXPECT_GT(sky.z, sky.x + 30) << "blue sky up top";
  const glm::ivec3 track = at(270, 720);
  // The sum passes 600 only if the three channels average more than 200.
  EXPECT_GT(track.x + track.y + track.z, 3 * 200) << "a light track under the stage";
  // The button: orange, with white letters across its middle.
  EXPECT_TRUE(near(at(150, 883), {255, 122, 69}, 12));
  int letters = 0;
  // Walks one row across the button and counts nearly white pixels. The orange has a blue of about
  // 69, so the button's own face never counts.
  for (int x = 160; x < 380; ++x) {
    const glm::ivec3 c = at(x, 883);
    if (c.x > 235 && c.y > 235 && c.z > 235) ++letters;
  }
  EXPECT_GT(letters, 10) << "the button's text shows";
  SDL_FreeSurface(image);
}

}  // namespace
}  // namespace engine
