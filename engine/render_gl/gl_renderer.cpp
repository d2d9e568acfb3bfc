/*
 * Draws a scene with OpenGL: the 3-D part into an off-screen picture, that picture through a
 * colour filter onto the window, and the UI on top. Each frame, draw() gathers the UI's draw list
 * and the RenderList, derives light and shadow spots from them, then runs the passes in a fixed
 * order, since each relies on the depth and blend state left before it. createGlRenderer checks
 * the context and picks the quality, falling back to NullRenderer on failure. The free functions
 * at the end query a renderer or save its pixels.
 */
#include "engine/render_gl/gl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/render_list.h"
#include "engine/render_gl/backdrop.h"
#include "engine/render_gl/gl_program.h"
#include "engine/render_gl/mesh_cache.h"
#include "engine/render_gl/shaders.h"
#include "engine/render_gl/text_cache.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

// The most shadow spots a frame can have. The figure from shadowCasters(), which never exceeds
// this, becomes MAX_BLOBS in the shaders, so the arrays sent and the arrays declared stay the same
// size.
constexpr int kMaxBlobs = 32;
// The one image effect drawFiltered() understands; effects whose shader has another name are
// skipped with a warning.
constexpr std::string_view kCameraFilter = "Lumo/Camera_Filter";

// Uniform locations of one program, looked up once.
struct LitProgram {
  gl::Program program;
  GLint model, normalMatrix, viewProjection, color, gloss, unlit;
};
// Kept apart from the programs' own uniforms because the meshes' and the floor's shaders are both
// built with the lighting source. Each program has its own locations for the same names, and
// setLighting() serves both.
struct LightingUniforms {
  GLint lightDirection, lightColor, ambientSky, ambientGround, cameraPosition, hazeColor, haze;
  GLint blobCount, blobShapes, blobBases;
};
struct SkyProgram {
  gl::Program program;
  GLint inverseViewProjection, cameraPosition, skyTop, skyHorizon, lightDirection, lightColor;
};
struct FloorProgram {
  gl::Program program;
  GLint viewProjection, floorY, extent, center, floorColor, tile;
};
struct ParticleProgram {
  gl::Program program;
  GLint viewProjection;
};
struct FilterProgram {
  gl::Program program;
  GLint image, tint;
};
struct UiProgram {
  gl::Program program;
  GLint screen, texture, textured;
};

// What the lit passes share for one frame.
struct FrameLight {
  glm::vec3 toLight{0.0f, 1.0f, 0.0f};
  glm::vec3 color{0.0f};
  glm::vec3 ambientSky{0.0f};
  glm::vec3 ambientGround{0.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 hazeColor{1.0f};
  // Haze distances so far out that nothing in an ordinary scene reaches them, which amounts to no
  // haze.
  glm::vec2 haze{1e6f, 2e6f};
};

// The byte layout is described to GL in init(), attributes 0 to 4 in this order; a member added or
// changed here needs its pointer changed there. local runs 0..1 across the quad whatever part of
// the texture uv picks.
struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec2 local;
  // Radial fill: amount (0..1, 1 for none), start angle (radians), clockwise (1) or not.
  glm::vec3 fill;
};

// Its layout is likewise mirrored by the attribute pointers in init(). corner runs from -1 to 1
// over the square, independent of the particle's size.
struct ParticleVertex {
  glm::vec3 position;
  glm::vec2 corner;
  glm::vec4 color;
};

// The off-screen picture of the 3-D scene. With one sample, color and resolved stay empty and
// framebuffer draws straight into resolvedColor; either way the filter pass reads resolvedColor.
struct Target {
  gl::Framebuffer framebuffer;
  // With multisampling: the picture as drawn, and the framebuffer it is resolved into.
  gl::Renderbuffer color;
  gl::Framebuffer resolved;
  gl::Renderbuffer depth;
  gl::Texture resolvedColor;
  glm::ivec2 size{0};
  // Compared together with size to decide whether the target must be rebuilt.
  int samples = 0;
};

// Approximates the sRGB curve with a power of 2.2, so 0.5 becomes about 0.22. Negative input is
// raised to 0 first because pow of a negative base is undefined here.
glm::vec3 toLinear(glm::vec3 srgb) {
  return glm::pow(glm::max(srgb, glm::vec3(0.0f)), glm::vec3(2.2f));
}

gl::LineAlign lineAlign(ui::TextAlignment a) {
  switch (a) {
    case ui::TextAlignment::UpperLeft:
    case ui::TextAlignment::MiddleLeft:
    case ui::TextAlignment::LowerLeft:
      return gl::LineAlign::Left;
    case ui::TextAlignment::UpperRight:
    case ui::TextAlignment::MiddleRight:
    case ui::TextAlignment::LowerRight:
      return gl::LineAlign::Right;
    // The centre column, in all three rows, ends up here.
    default:
      return gl::LineAlign::Center;
  }
}

// Where in `rect` a block of `size` goes for alignment `a`, snapped to whole pixels.
glm::vec2 alignedCorner(const ui::Rect& rect, glm::vec2 size, ui::TextAlignment a) {
  // Relies on the alignments being numbered row by row from the upper left, three to a row. Value
  // 5 gives column 2 and row 1: right edge, middle height.
  const int index = static_cast<int>(a);
  const int column = index % 3;
  const int row = index / 3;  // 0 upper, 1 middle, 2 lower
  // Negative when the block is larger than the rectangle; it then sticks out, on both sides when
  // centred.
  const glm::vec2 room = rect.size() - size;
  const float x = rect.min.x + room.x * (column == 0 ? 0.0f : column == 1 ? 0.5f : 1.0f);
  // y grows upwards, so the upper row takes all of the spare room and the lower row none.
  const float y = rect.min.y + room.y * (row == 2 ? 0.0f : row == 1 ? 0.5f : 1.0f);
  return glm::round(glm::vec2(x, y));
}

// Holds every GL object it draws with, so the context must be current when it is used and also
// when it is destroyed. init() has to succeed before the first render().
class GlRenderer final : public Renderer {
 public:
  explicit GlRenderer(const GlRendererDesc& desc) : _desc(desc) {}

  bool init();
  void render(Scene& scene, int width, int height) override;
  bool readPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) override;
  GlRendererStats stats() const { return {_meshes.uploads(), _meshes.size(), _texts.size()}; }
  std::size_t releaseUnusedTexts() { return _texts.releaseUnused(); }
  RenderQuality quality() const { return _desc.quality; }

 private:
  void ensureTarget(glm::ivec2 size);
  void prepareLight(const Backdrop* backdrop);
  void prepareShadows();
  void setLighting(const LightingUniforms& u) const;
  void drawSky(const Backdrop& backdrop, const glm::mat4& viewProjection);
  void drawFloor(const Backdrop& backdrop, const glm::mat4& viewProjection);
  void drawMeshes(const glm::mat4& viewProjection, bool transparent);
  /// Counts `triangles` handed to the driver; once a part's worth is out, hands it over and waits
  /// for the part before.
  void drawnInParts(GLsizei triangles);
  /// Forgets the part in flight at the end of a frame (the swap waits for it).
  void endParts();
  void drawParticles(const Camera& camera, const glm::mat4& viewProjection);
  void draw(Scene& scene, glm::ivec2 size);
  /// The size of the 3-D scene's picture for a window of `size` pixels.
  glm::ivec2 scenePixels(glm::ivec2 size) const;
  /// The most meshes that cast shadows in one frame, at least 1.
  int shadowCasters() const {
    // At least 1, because the number sizes arrays in the shaders and GLSL has no arrays of length
    // zero.
    return _desc.quality == RenderQuality::Low ? std::clamp(_desc.lowShadowCasters, 1, kMaxBlobs)
                                               : kMaxBlobs;
  }
  void drawFiltered(const Camera* camera);
  /// Starts decoding the pictures of the UI's draw list that wait for it on a thread of their
  /// own, to be done while the 3-D scene is drawn; finishDecoding() waits for them.
  void startDecoding();
  void finishDecoding();
  /// Draws the UI's draw list, built from `scene` before the 3-D scene was drawn.
  void drawUi(glm::ivec2 size);
  void flushUi();
  GLuint spriteTexture(const ui::Sprite& sprite);
  /// Logs a warning the first time `key` comes up; `what` builds its text only then.
  template <class What>
  void warnOnce(std::string_view key, What what);

  // createGlRenderer() has already replaced Automatic by Low or High in this copy, so the code
  // here tests for Low and treats the rest as High.
  GlRendererDesc _desc;
  LitProgram _lit{};
  LightingUniforms _litLighting{};
  SkyProgram _sky{};
  FloorProgram _floor{};
  LightingUniforms _floorLighting{};
  ParticleProgram _particle{};
  FilterProgram _filter{};
  UiProgram _ui{};

  // For passes that draw without vertex attributes: sky, floor and filter. A core context refuses
  // to draw with no vertex array bound, even if the array is empty.
  gl::VertexArray _emptyVao;
  gl::VertexArray _particleVao;
  gl::Buffer _particleBuffer;
  gl::VertexArray _uiVao;
  gl::Buffer _uiBuffer;
  Target _target;
  int _maxSamples = 1;
  std::uint64_t _framesDrawn = 0;

  gl::MeshCache _meshes;
  gl::TextCache _texts;
  struct SpriteTexture {
    gl::Texture texture;
    // Expires when the sprite dies. The map is keyed by address, so this is how a new sprite at an
    // old address is told from the one the texture was made for.
    std::weak_ptr<const char> life;
  };
  std::unordered_map<const ui::Sprite*, SpriteTexture> _sprites;

  RenderList _list;
  ui::DrawList _drawList;
  FrameLight _light;
  // Distance to the camera and index into _list.items, refilled by each mesh pass.
  std::vector<std::pair<float, std::size_t>> _order;
  struct Caster {
    float distance;
    // Centre x and z, then half width in x and z, of the mesh's footprint in the world.
    glm::vec4 shape;
    glm::vec4 base;
  };
  std::vector<Caster> _casters;
  std::vector<glm::vec4> _blobShapes;
  std::vector<glm::vec4> _blobBases;
  std::vector<ParticleVertex> _particleVertices;
  std::vector<UiVertex> _uiVertices;
  // Shared with the decoding thread: filled before it starts and left alone until finishDecoding()
  // has joined it. _decodeErrors has one slot for each entry.
  std::vector<const ui::Sprite*> _decoding;
  std::vector<std::string> _decodeErrors;
  std::thread _decoder;
  // Texture and clip rectangle of the vertices waiting in _uiVertices; 0 means plain colour.
  GLuint _uiTexture = 0;
  ui::Rect _uiClip;
  glm::ivec2 _screen{0};
  // The pixels drawn into, the whole window's, and those of the 3-D scene's picture.
  glm::ivec2 _viewport{0};
  glm::ivec2 _sceneViewport{0};
  // The window's pixels of the last frame rendered.
  glm::ivec2 _frameSize{0};
  // The 3-D scene's picture against the window's, in width and height.
  float _sceneScale = 1.0f;
  std::vector<std::string> _warned;
  // The frame handed over in parts (GlRendererDesc::lowTrianglesPerPart): the triangles since the
  // last part and the fence behind it.
  int _trianglesPerPart = 0;
  GLsizei _trianglesInPart = 0;
  GLsync _partFence = nullptr;
};

bool GlRenderer::init() {
  // One go: every program is compiled before any is checked, so a driver that compiles in the
  // background can overlap them.
  // The driver compiles a loop over every possible shadow caster into each lit pixel's code;
  // at low quality the loop is as short as the casters kept.
  const std::string lightingSource =
      fmt::format("#define MAX_BLOBS {}\n{}", shadowCasters(), gl::shaders::kLighting);
  // The lit and floor programs get the same lighting source, so both declare arrays of the length
  // that setLighting() fills at most.
  _lit.program = gl::Program(
      gl::buildProgram("lit", gl::shaders::kLitVertex, gl::shaders::kLitFragment, lightingSource));
  _sky.program =
      gl::Program(gl::buildProgram("sky", gl::shaders::kSkyVertex, gl::shaders::kSkyFragment));
  _floor.program = gl::Program(gl::buildProgram("floor", gl::shaders::kFloorVertex,
                                                gl::shaders::kFloorFragment, lightingSource));
  _particle.program = gl::Program(
      gl::buildProgram("particles", gl::shaders::kParticleVertex, gl::shaders::kParticleFragment));
  _filter.program = gl::Program(
      gl::buildProgram(kCameraFilter, gl::shaders::kSkyVertex, gl::shaders::kFilterFragment));
  _ui.program =
      gl::Program(gl::buildProgram("ui", gl::shaders::kUiVertex, gl::shaders::kUiFragment));
  if (!_lit.program || !_sky.program || !_floor.program || !_particle.program || !_filter.program ||
      !_ui.program)
    return false;

  // A uniform the driver has optimised away yields -1, and GL ignores values set at -1, so the
  // locations need no checks.
  auto lighting = [](GLuint p) {
    return LightingUniforms{
        glGetUniformLocation(p, "uLightDirection"), glGetUniformLocation(p, "uLightColor"),
        glGetUniformLocation(p, "uAmbientSky"),     glGetUniformLocation(p, "uAmbientGround"),
        glGetUniformLocation(p, "uCameraPosition"), glGetUniformLocation(p, "uHazeColor"),
        glGetUniformLocation(p, "uHaze"),           glGetUniformLocation(p, "uBlobCount"),
        glGetUniformLocation(p, "uBlobShapes"),     glGetUniformLocation(p, "uBlobBases")};
  };
  GLuint p = _lit.program.get();
  _lit.model = glGetUniformLocation(p, "uModel");
  _lit.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
  _lit.viewProjection = glGetUniformLocation(p, "uViewProjection");
  _lit.color = glGetUniformLocation(p, "uColor");
  _lit.gloss = glGetUniformLocation(p, "uGloss");
  _lit.unlit = glGetUniformLocation(p, "uUnlit");
  _litLighting = lighting(p);

  p = _sky.program.get();
  _sky.inverseViewProjection = glGetUniformLocation(p, "uInverseViewProjection");
  _sky.cameraPosition = glGetUniformLocation(p, "uCameraPosition");
  _sky.skyTop = glGetUniformLocation(p, "uSkyTop");
  _sky.skyHorizon = glGetUniformLocation(p, "uSkyHorizon");
  _sky.lightDirection = glGetUniformLocation(p, "uLightDirection");
  _sky.lightColor = glGetUniformLocation(p, "uLightColor");

  p = _floor.program.get();
  _floor.viewProjection = glGetUniformLocation(p, "uViewProjection");
  _floor.floorY = glGetUniformLocation(p, "uFloorY");
  _floor.extent = glGetUniformLocation(p, "uExtent");
  _floor.center = glGetUniformLocation(p, "uCenter");
  _floor.floorColor = glGetUniformLocation(p, "uFloorColor");
  _floor.tile = glGetUniformLocation(p, "uTile");
  _floorLighting = lighting(p);

  _particle.viewProjection = glGetUniformLocation(_particle.program.get(), "uViewProjection");
  _filter.image = glGetUniformLocation(_filter.program.get(), "uImage");
  _filter.tint = glGetUniformLocation(_filter.program.get(), "uTint");
  _ui.screen = glGetUniformLocation(_ui.program.get(), "uScreen");
  _ui.texture = glGetUniformLocation(_ui.program.get(), "uTexture");
  _ui.textured = glGetUniformLocation(_ui.program.get(), "uTextured");

  _emptyVao = gl::VertexArray(gl::genVertexArray());

  _particleVao = gl::VertexArray(gl::genVertexArray());
  _particleBuffer = gl::Buffer(gl::genBuffer());
  glBindVertexArray(_particleVao.get());
  // glVertexAttribPointer stores the buffer bound at this moment in the vertex array. The array
  // buffer binding itself is not part of the vertex array, which is why the draw functions bind
  // the buffer again before refilling it.
  glBindBuffer(GL_ARRAY_BUFFER, _particleBuffer.get());
  constexpr auto ps = static_cast<GLsizei>(sizeof(ParticleVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<const void*>(offsetof(ParticleVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<const void*>(offsetof(ParticleVertex, corner)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<const void*>(offsetof(ParticleVertex, color)));

  _uiVao = gl::VertexArray(gl::genVertexArray());
  _uiBuffer = gl::Buffer(gl::genBuffer());
  glBindVertexArray(_uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, _uiBuffer.get());
  constexpr auto us = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<const void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<const void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<const void*>(offsetof(UiVertex, local)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<const void*>(offsetof(UiVertex, fill)));
  glBindVertexArray(0);

  glGetIntegerv(GL_MAX_SAMPLES, &_maxSamples);
  if (_desc.quality == RenderQuality::Low) {
    // Only low quality shrinks the picture or splits the frame; otherwise the scale stays 1 and
    // the part size 0, which turns the splitting off.
    _sceneScale = std::clamp(_desc.lowSceneScale, 0.1f, 1.0f);
    _trianglesPerPart = std::max(_desc.lowTrianglesPerPart, 0);
  }
  // An error left by any call above makes the start fail, and the caller then uses the renderer
  // that draws nothing.
  return glGetError() == GL_NO_ERROR;
}

template <class What>
void GlRenderer::warnOnce(std::string_view key, What what) {
  // Fixed keys such as "lights" and shader names share this list. The search is linear, which
  // suits the handful of different warnings a run produces.
  if (std::find(_warned.begin(), _warned.end(), key) != _warned.end()) return;
  _warned.emplace_back(key);
  log::warn("render: {}", what());
}

void GlRenderer::ensureTarget(glm::ivec2 size) {
  // The very first frame goes out without multisampling: resolving it costs some drivers a
  // shader build of their own, and the first frame should show as soon as it can.
  const int samples = _framesDrawn == 0 || _desc.quality == RenderQuality::Low
                          ? 1
                          : std::clamp(_desc.msaaSamples, 1, std::max(1, _maxSamples));
  // The sample count normally changes after the first frame, so with multisampling on the target
  // is built twice and then kept until the size changes.
  if (_target.size == size && _target.samples == samples) return;
  // Assigning an empty Target deletes the old GL objects before the new ones take memory.
  _target = Target{};
  _target.size = size;
  _target.samples = samples;

  _target.resolvedColor = gl::Texture(gl::genTexture());
  glBindTexture(GL_TEXTURE_2D, _target.resolvedColor.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // A picture smaller than the window is stretched over it smoothly.
  const GLint filter = _sceneScale < 1.0f ? GL_LINEAR : GL_NEAREST;
  // The texture has a single level and GL's default minifying filter expects mipmaps, so it would
  // count as incomplete unless the filter were set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  _target.depth = gl::Renderbuffer(gl::genRenderbuffer());
  glBindRenderbuffer(GL_RENDERBUFFER, _target.depth.get());
  // The depth buffer needs as many samples as the colour buffer or the framebuffer is incomplete;
  // 0 asks for ordinary storage when the scene is drawn straight into the texture.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24,
                                   size.x, size.y);
  _target.framebuffer = gl::Framebuffer(gl::genFramebuffer());
  glBindFramebuffer(GL_FRAMEBUFFER, _target.framebuffer.get());
  if (samples > 1) {
    // Multisampled pictures are drawn apart and resolved into the texture the filter reads.
    _target.color = gl::Renderbuffer(gl::genRenderbuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, _target.color.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              _target.color.get());
    _target.resolved = gl::Framebuffer(gl::genFramebuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, _target.resolved.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           _target.resolvedColor.get(), 0);
    // Back to the framebuffer that is drawn into, so that the depth buffer below is attached there
    // and not to the resolving one.
    glBindFramebuffer(GL_FRAMEBUFFER, _target.framebuffer.get());
  } else {
    // One sample needs no resolve: the scene is drawn straight into the texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           _target.resolvedColor.get(), 0);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            _target.depth.get());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::error("render: the {} x {} picture buffer is not usable", size.x, size.y);
}

// Reads _list, so it must run after collect(). It leaves cameraPosition alone; draw() sets that
// once it knows there is a camera.
void GlRenderer::prepareLight(const Backdrop* backdrop) {
  FrameLight& f = _light;
  f.color = glm::vec3(0.0f);
  // With no light the colour is black and only the ambient light shows, but the direction still
  // has to be a proper unit vector.
  f.toLight = glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f));
  if (!_list.lights.empty()) {
    const Light& light = *_list.lights.front();
    // The light's direction is the way its rays travel; the shaders are given the way back towards
    // it.
    f.toLight = -light.direction();
    f.color = glm::vec3(light.settings().color) * light.settings().intensity;
    if (_list.lights.size() > 1)
      warnOnce("lights", [] { return "only the first of several lights is drawn"; });
  }
  const glm::vec3 ambient(_list.ambientColor);
  if (backdrop) {
    const auto& s = backdrop->settings();
    // Light from the sky tints surfaces facing up; light bounced off the floor those facing down.
    f.ambientSky = ambient * glm::mix(glm::vec3(1.0f), toLinear(s.skyTop) * 2.0f, 0.35f);
    // With a white floor surfaces facing down get (0.6 + 1.0) / 2 = 0.8 of the ambient light, with
    // a black one 0.3. The sky term above reaches 1.35 for a white sky and 0.65 for a black one.
    f.ambientGround = ambient * glm::mix(glm::vec3(0.6f), toLinear(s.floorColor), 0.5f);
    f.hazeColor = s.skyHorizon;
    f.haze = {s.hazeStart, s.hazeEnd};
  } else {
    f.ambientSky = ambient;
    // No backdrop means no colours to borrow, so the lower side is simply a dimmer version of the
    // same ambient light.
    f.ambientGround = ambient * 0.6f;
    f.haze = {1e6f, 2e6f};
  }
}

// Uniforms go to the program in use, so the caller must have made current the very program whose
// locations are in u.
void GlRenderer::setLighting(const LightingUniforms& u) const {
  glUniform3fv(u.lightDirection, 1, glm::value_ptr(_light.toLight));
  glUniform3fv(u.lightColor, 1, glm::value_ptr(_light.color));
  glUniform3fv(u.ambientSky, 1, glm::value_ptr(_light.ambientSky));
  glUniform3fv(u.ambientGround, 1, glm::value_ptr(_light.ambientGround));
  glUniform3fv(u.cameraPosition, 1, glm::value_ptr(_light.cameraPosition));
  glUniform3fv(u.hazeColor, 1, glm::value_ptr(_light.hazeColor));
  glUniform2fv(u.haze, 1, glm::value_ptr(_light.haze));
  const auto blobs = static_cast<GLsizei>(_blobShapes.size());
  glUniform1i(u.blobCount, blobs);
  // With no spots the vectors are empty and have no element 0 to point at; the count of 0 sent
  // above is all that is needed.
  if (blobs > 0) {
    glUniform4fv(u.blobShapes, blobs, glm::value_ptr(_blobShapes[0]));
    glUniform4fv(u.blobBases, blobs, glm::value_ptr(_blobBases[0]));
  }
}

// Fills _blobShapes and _blobBases in step, one entry per spot and never more than shadowCasters()
// of them. Needs _list and is done once per frame, before the passes that call setLighting().
void GlRenderer::prepareShadows() {
  // Each shadow-casting mesh darkens what lies under it with a soft spot the shape of its
  // footprint (its world box seen from above). Every spot costs every lit pixel a test, so at
  // low quality only the casters nearest the camera keep theirs.
  const bool nearestOnly = _desc.quality == RenderQuality::Low;
  const auto most = static_cast<std::size_t>(shadowCasters());
  const glm::vec3 eye = _list.camera ? _list.camera->object().position() : glm::vec3(0.0f);
  _casters.clear();
  for (const DrawItem& item : _list.items) {
    // At high quality the first casters in list order are taken until the limit is reached. At low
    // quality all candidates are gathered, since the nearest can be known only once every one has
    // been measured.
    if (!item.castShadows || (!nearestOnly && _casters.size() >= most)) continue;
    // Meshes less than half opaque darken nothing.
    if (item.material->color().a < 0.5f) continue;
    const glm::vec3 center(item.world * glm::vec4(item.mesh->center(), 1.0f));
    const glm::vec3 half = item.mesh->size() * 0.5f;
    const glm::mat3 axes(item.world);
    // Half the size of the upright box around the turned mesh, from the absolute values of its
    // axes. A cube with half size 1 turned 45 degrees about y gives 0.707 + 0.707 = 1.414 in x and
    // z and still 1 in y.
    const glm::vec3 extent =
        glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    // A mesh without width or depth seen from above, such as an upright plane facing along x, has
    // no footprint.
    if (extent.x <= 0.0f || extent.z <= 0.0f) continue;
    // The footprint uses x and z only; the second vector starts with the height of the box's
    // underside.
    _casters.push_back({glm::distance(center, eye),
                        glm::vec4(center.x, center.z, extent.x, extent.z),
                        glm::vec4(center.y - extent.y, 0.55f, 0.0f, 0.0f)});
  }
  if (nearestOnly && _casters.size() > most) {
    // Brings the nearest casters to the front without sorting them, which is enough because
    // resize() then cuts off the rest and their order among themselves does not matter.
    std::nth_element(_casters.begin(), _casters.begin() + static_cast<std::ptrdiff_t>(most),
                     _casters.end(),
                     [](const Caster& a, const Caster& b) { return a.distance < b.distance; });
    _casters.resize(most);
  }
  _blobShapes.clear();
  _blobBases.clear();
  for (const Caster& caster : _casters) {
    _blobShapes.push_back(caster.shape);
    _blobBases.push_back(caster.base);
  }
}

// Must come first after the clear: it neither tests nor writes depth, so whatever is drawn later
// covers it.
void GlRenderer::drawSky(const Backdrop& backdrop, const glm::mat4& viewProjection) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(_sky.program.get());
  // The inverse lets the shader go from a point on the screen back to a place in the world, and so
  // to a viewing direction.
  const glm::mat4 inverse = glm::inverse(viewProjection);
  glUniformMatrix4fv(_sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(_sky.cameraPosition, 1, glm::value_ptr(_light.cameraPosition));
  glUniform3fv(_sky.skyTop, 1, glm::value_ptr(backdrop.settings().skyTop));
  glUniform3fv(_sky.skyHorizon, 1, glm::value_ptr(backdrop.settings().skyHorizon));
  glUniform3fv(_sky.lightDirection, 1, glm::value_ptr(_light.toLight));
  // Light settings can go above 1, for example white at intensity 3; for the sky the colour is
  // held to 1 per channel.
  const glm::vec3 sun = glm::min(_light.color, glm::vec3(1.0f));
  glUniform3fv(_sky.lightColor, 1, glm::value_ptr(sun));
  glBindVertexArray(_emptyVao.get());
  // Three vertices without attributes: one triangle large enough to cover the screen, with no seam
  // across it.
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::drawFloor(const Backdrop& backdrop, const glm::mat4& viewProjection) {
  const auto& s = backdrop.settings();
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Lets the floor be drawn whichever of its sides faces the camera.
  glDisable(GL_CULL_FACE);
  glUseProgram(_floor.program.get());
  setLighting(_floorLighting);
  glUniformMatrix4fv(_floor.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1f(_floor.floorY, s.floorY);
  // Reaches half as far again as the point where the haze is complete, so the edge is hidden in
  // it: the default end of 140 gives 210. Short haze settings still get at least 50.
  const float extent = std::max(s.hazeEnd * 1.5f, 50.0f);
  glUniform1f(_floor.extent, extent);
  // The floor follows the camera and so never runs out, but it moves in whole units instead of
  // sliding along with every small step.
  const glm::vec3 center(std::round(_light.cameraPosition.x), 0.0f,
                         std::round(_light.cameraPosition.z));
  glUniform3fv(_floor.center, 1, glm::value_ptr(center));
  glUniform3fv(_floor.floorColor, 1, glm::value_ptr(s.floorColor));
  // A tile size of 0 becomes a tile so large that its edges lie far beyond the floor, which looks
  // plain and avoids a zero size in the shader.
  glUniform1f(_floor.tile, s.tile > 0.0f ? s.tile : 1e6f);
  // Pulls the floor back a hair in depth so meshes resting exactly on it never fight it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 2.0f);
  glBindVertexArray(_emptyVao.get());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Runs twice a frame, once for the opaque meshes and once for the see-through ones, with the
// particles in between. It leaves culling off and depth writing on, which later passes and the
// next clear count on.
void GlRenderer::drawMeshes(const glm::mat4& viewProjection, bool transparent) {
  glEnable(GL_DEPTH_TEST);
  glUseProgram(_lit.program.get());
  setLighting(_litLighting);
  glUniformMatrix4fv(_lit.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));

  // Opaque meshes front to back, so hidden pixels are rejected early; see-through ones back to
  // front, so they blend over what is behind them.
  _order.clear();
  for (std::size_t i = 0; i < _list.items.size(); ++i) {
    const DrawItem& item = _list.items[i];
    // The same test decides both passes, so a mesh belongs to exactly one of them.
    const bool clear = item.material->color().a < 0.999f;
    if (clear != transparent) continue;
    // Meshes out of sight are neither uploaded nor drawn: the driver would run their vertices
    // for nothing.
    if (boxOutsideView(viewProjection * item.world, item.mesh->boundsMin(), item.mesh->boundsMax()))
      continue;
    // Sorting goes by the object's origin, not by its nearest point, so large overlapping
    // see-through meshes are ordered only roughly.
    const glm::vec3 at(item.world[3]);
    _order.emplace_back(glm::distance(at, _light.cameraPosition), i);
  }
  std::sort(_order.begin(), _order.end(), [transparent](const auto& a, const auto& b) {
    return transparent ? a.first > b.first : a.first < b.first;
  });
  if (transparent) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque picture stays opaque: 0.5 drawn over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through meshes are hidden by opaque ones but do not hide each other, so those drawn
    // later still blend.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  for (const auto& entry : _order) {
    const DrawItem& item = _list.items[entry.second];
    const Material& m = *item.material;
    const gl::MeshCache::Gpu& gpu = _meshes.get(*item.mesh, item.meshOwner);
    // Keeps normals at right angles to their surface under uneven scaling; the plain matrix would
    // tilt them. A mirroring or turning matrix works the same way.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.world));
    // The camera mirrors z, so front faces come out clockwise; a mirroring scale undoes that.
    glFrontFace(glm::determinant(glm::mat3(item.world)) < 0.0f ? GL_CCW : GL_CW);
    glUniformMatrix4fv(_lit.model, 1, GL_FALSE, glm::value_ptr(item.world));
    glUniformMatrix3fv(_lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(_lit.color, 1, glm::value_ptr(m.color()));
    // Clamped to 0..1 and scaled down, so the default of 0.5 reaches the shader as 0.3 and the
    // highest value is 0.6.
    glUniform1f(_lit.gloss, 0.6f * std::clamp(m.getFloat("_Glossiness", 0.5f), 0.0f, 1.0f));
    // Any name other than "Unlit" is lit; an unknown one is warned about and drawn like
    // "Standard".
    const bool unlit = m.shader() == "Unlit";
    if (!unlit && m.shader() != "Standard")
      warnOnce(m.shader(),
               [&m] { return fmt::format("shader '{}' is drawn as \"Standard\"", m.shader()); });
    if (!m.texture().empty())
      warnOnce("texture", [] { return "mesh textures are not drawn; their colours are"; });
    glUniform1f(_lit.unlit, unlit ? 1.0f : 0.0f);
    glBindVertexArray(gpu.vao.get());
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    // Three indices make a triangle. The count is taken after the draw call, so the fence a full
    // part sets lies behind this mesh.
    drawnInParts(gpu.indexCount / 3);
  }
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

// A mesh is never split, so a part can run over. With 10000 per part, two meshes of 6000 triangles
// make one part of 12000 and counting starts again at 0.
void GlRenderer::drawnInParts(GLsizei triangles) {
  if (_trianglesPerPart == 0) return;
  _trianglesInPart += triangles;
  if (_trianglesInPart < _trianglesPerPart) return;
  _trianglesInPart = 0;
  // Two parts in flight at most: the driver draws one while the next is being handed over.
  GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Sends the commands and the fence to the driver. The wait below passes no flush flag, so work
  // still queued here might otherwise not have been sent.
  glFlush();
  if (_partFence) {
    // One second at most, so a stalled driver slows the frame down and does not hang it; the
    // result is not looked at.
    constexpr GLuint64 kWaitAtMostNs = 1'000'000'000;
    glClientWaitSync(_partFence, 0, kWaitAtMostNs);
    glDeleteSync(_partFence);
  }
  _partFence = fence;
}

// Deletes the open fence without waiting and resets the count, so that a new frame starts with an
// empty part.
void GlRenderer::endParts() {
  if (_partFence) glDeleteSync(_partFence);
  _partFence = nullptr;
  _trianglesInPart = 0;
}

void GlRenderer::drawParticles(const Camera& camera, const glm::mat4& viewProjection) {
  if (_list.emitters.empty()) return;
  const glm::mat4 view = camera.viewMatrix();
  // The camera's right and up in the world: rows of the view's rotation.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  _particleVertices.clear();
  // Two triangles per particle with unshared corners, so each particle costs six vertices.
  static constexpr std::array<glm::vec2, 6> corners = {glm::vec2(-1, -1), glm::vec2(1, -1),
                                                       glm::vec2(1, 1),   glm::vec2(-1, -1),
                                                       glm::vec2(1, 1),   glm::vec2(-1, 1)};
  for (const ParticleEmitter* emitter : _list.emitters) {
    for (const Particle& p : emitter->particles()) {
      // A lifetime of 0 would divide by zero; such a particle counts as at its end and is fully
      // transparent.
      const float life = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
      // Fades and shrinks over the last part of its life instead of popping out.
      const float fade = 1.0f - glm::smoothstep(0.55f, 1.0f, life);
      // Half the edge, because corners run from -1 to 1. It shrinks to 65 percent over the
      // particle's life: size 0.14 starts at 0.07 and ends at 0.0455.
      const float half = 0.5f * p.size * (1.0f - 0.35f * life);
      const glm::vec4 color(p.color.r, p.color.g, p.color.b, p.color.a * fade);
      for (glm::vec2 c : corners)
        _particleVertices.push_back({p.position + (right * c.x + up * c.y) * half, c, color});
    }
  }
  if (_particleVertices.empty()) return;
  glEnable(GL_DEPTH_TEST);
  // Particles go behind solid meshes but write no depth, so their transparent corners cut nothing
  // out of what is drawn later.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(_particle.program.get());
  glUniformMatrix4fv(_particle.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(_particleVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, _particleBuffer.get());
  // Replaces the whole storage each frame, which lets the driver hand out fresh memory and not
  // wait for draws that still read the old contents.
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(_particleVertices.size() * sizeof(ParticleVertex)),
               _particleVertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_particleVertices.size()));
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// This pass is also what carries the 3-D picture to the window, so it runs with no effects and
// even with no camera; the amount is then 0.
void GlRenderer::drawFiltered(const Camera* camera) {
  // Effects in order, folded into one: mixing by a1 then a2 is one mix by 1 - (1-a1)(1-a2)
  // towards the weighted colour.
  glm::vec3 sum(0.0f);
  float keep = 1.0f;
  if (camera) {
    for (const ImageEffect& effect : camera->imageEffects()) {
      if (!effect.enabled) continue;
      if (effect.material.shader() != kCameraFilter) {
        warnOnce(effect.material.shader(), [&effect] {
          return fmt::format("image effect '{}' is not known; it is left out",
                             effect.material.shader());
        });
        continue;
      }
      // Kept within 0..1 so that keep cannot turn negative or grow past 1.
      const glm::vec4 c = glm::clamp(effect.material.color(), glm::vec4(0.0f), glm::vec4(1.0f));
      // Two effects of alpha 0.5 leave sum at a quarter of the first colour plus half of the
      // second and keep at 0.25. The amount is then 0.75, and dividing by it gives one third of
      // the first and two thirds of the second.
      sum = sum * (1.0f - c.a) + glm::vec3(c) * c.a;
      keep *= 1.0f - c.a;
    }
  }
  const float amount = 1.0f - keep;
  // With nothing to mix in the amount is 0, and the division must be avoided.
  const glm::vec4 tint(amount > 0.0f ? sum / amount : glm::vec3(0.0f), amount);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The whole window, not the scene's own size: a smaller picture is stretched here.
  glViewport(0, 0, _viewport.x, _viewport.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(_filter.program.get());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _target.resolvedColor.get());
  glUniform1i(_filter.image, 0);
  glUniform4fv(_filter.tint, 1, glm::value_ptr(tint));
  glBindVertexArray(_emptyVao.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Uploads a sprite's pixels the first time it is drawn and returns the same texture while that
// sprite lives. Called during drawUi(), after the decoding thread is done.
GLuint GlRenderer::spriteTexture(const ui::Sprite& sprite) {
  auto [it, added] = _sprites.try_emplace(&sprite);
  // The entry belongs to a sprite that is gone, so it is filled again as if new; assigning the
  // texture deletes the old one.
  if (!added && it->second.life.expired()) added = true;
  if (added) {
    it->second.life = sprite.lifeToken();
    it->second.texture = gl::Texture(gl::genTexture());
    glBindTexture(GL_TEXTURE_2D, it->second.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t>& pixels = sprite.pixels();
    // GL reads as many bytes as width and height call for, so the pixel array must match exactly.
    // Otherwise a single white pixel is uploaded and the quad shows its plain colour.
    const bool whole = sprite.width > 0 && sprite.height > 0 &&
                       pixels.size() == static_cast<std::size_t>(sprite.width) * sprite.height * 4;
    if (!whole) log::error("render: sprite '{}' has no usable pixels", sprite.path);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, whole ? sprite.width : 1, whole ? sprite.height : 1, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, whole ? pixels.data() : white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return it->second.texture.get();
}

// Draws the waiting vertices as one batch. Relies on drawUi() having set the program, the vertex
// array, the buffer and the scissor test.
void GlRenderer::flushUi() {
  if (_uiVertices.empty()) return;
  const ui::Rect clip = _uiClip.intersect(ui::Rect{glm::vec2(0.0f), glm::vec2(_screen)});
  if (!clip.empty()) {
    // Rounded outwards so that partly covered pixels are kept: a clip from 10.4 to 20.2 gives 10
    // to 21, a width of 11.
    const glm::ivec2 lo = glm::ivec2(glm::floor(clip.min));
    const glm::ivec2 hi = glm::ivec2(glm::ceil(clip.max));
    glScissor(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    glUniform1f(_ui.textured, _uiTexture ? 1.0f : 0.0f);
    // Bound here and not when the batch begins, because looking up or uploading other textures in
    // the meantime can change the binding.
    glBindTexture(GL_TEXTURE_2D, _uiTexture);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_uiVertices.size() * sizeof(UiVertex)),
                 _uiVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_uiVertices.size()));
  }
  // Also reached when the clip is empty: those vertices are invisible and must not slip into the
  // next batch.
  _uiVertices.clear();
}

void GlRenderer::startDecoding() {
  // A page runs on one thread: its pictures are decoded as they are first drawn.
#ifndef __EMSCRIPTEN__
  _decoding.clear();
  // A sprite used by several quads is listed once, so it is decoded once and gets one error slot.
  for (const ui::Quad& q : _drawList.quads())
    if (q.sprite && q.sprite->awaitsDecoding() &&
        std::find(_decoding.begin(), _decoding.end(), q.sprite) == _decoding.end())
      _decoding.push_back(q.sprite);
  if (_decoding.empty()) return;
  _decodeErrors.assign(_decoding.size(), std::string());
  // The errors are only stored by this thread and logged after the join. A running std::thread
  // must not be assigned over, so each start needs its finishDecoding() before the next frame.
  _decoder = std::thread([this] {
    for (std::size_t i = 0; i < _decoding.size(); ++i) _decoding[i]->decodeAhead(_decodeErrors[i]);
  });
#endif
}

void GlRenderer::finishDecoding() {
  // Nothing was started, either because no picture was waiting or because this build decodes
  // without a thread.
  if (!_decoder.joinable()) return;
  _decoder.join();
  for (std::size_t i = 0; i < _decoding.size(); ++i)
    if (!_decodeErrors[i].empty())
      log::error("sprite '{}' does not decode: {}", _decoding[i]->path, _decodeErrors[i]);
  _decoding.clear();
}

void GlRenderer::drawUi(glm::ivec2 size) {
  if (_drawList.items().empty()) return;
  // flushUi() cuts its clip rectangles to this size.
  _screen = size;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, _viewport.x, _viewport.y);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(_ui.program.get());
  glUniform2f(_ui.screen, static_cast<float>(size.x), static_cast<float>(size.y));
  glUniform1i(_ui.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(_uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, _uiBuffer.get());

  // Corners run round the quad from the lower left, in the same order for position, uv and local
  // place; the indices 0, 1, 2 and 0, 2, 3 make its two triangles.
  auto addQuad = [this](const ui::Rect& r, const ui::Rect& uv, glm::vec4 color, glm::vec3 fill) {
    const glm::vec2 p[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    const glm::vec2 t[4] = {uv.min, {uv.max.x, uv.min.y}, uv.max, {uv.min.x, uv.max.y}};
    const glm::vec2 l[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) _uiVertices.push_back({p[i], t[i], color, l[i], fill});
  };
  // Has to be called before a quad's vertices are added, so that those waiting are drawn with
  // their own texture and clip. Items keep their order, so later ones lie over earlier ones; only
  // neighbours that share both are joined.
  auto batch = [this](GLuint texture, const ui::Rect& clip) {
    if (texture != _uiTexture || !(clip == _uiClip)) {
      flushUi();
      _uiTexture = texture;
      _uiClip = clip;
    }
  };

  _uiTexture = 0;
  _uiClip = ui::Rect{glm::vec2(0.0f), glm::vec2(size)};
  for (const ui::DrawList::Item& item : _drawList.items()) {
    if (item.kind == ui::DrawList::Item::Kind::Quad) {
      const ui::Quad& q = _drawList.quads()[item.index];
      const GLuint texture = q.sprite ? spriteTexture(*q.sprite) : 0;
      batch(texture, q.clip);
      // Sprite rows are stored from the top, so v runs down the texture.
      ui::Rect uv = q.uv;
      // The full range 0..1 turns into 1..0; a part such as 0.25..0.5 turns into 0.75..0.5.
      uv.min.y = 1.0f - q.uv.min.y;
      uv.max.y = 1.0f - q.uv.max.y;
      const glm::vec3 fill(q.radialAmount, glm::radians(q.radialStart),
                           q.radialClockwise ? 1.0f : 0.0f);
      addQuad(q.rect, uv, q.color, fill);
    } else {
      const ui::TextRun& run = _drawList.texts()[item.index];
      // The cache is asked for the text in its colour but without alpha, which goes into the
      // vertex colour below. A text that fades can therefore keep using the same picture.
      const glm::u8vec3 rgb(glm::round(glm::clamp(glm::vec3(run.color), 0.0f, 1.0f) * 255.0f));
      const gl::TextCache::Texture t = _texts.get(_drawList.text(run), _drawList.font(run),
                                                  static_cast<int>(std::lround(run.pixelSize)),
                                                  run.bold, rgb, lineAlign(run.alignment));
      // No picture came back, so there is nothing to place.
      if (t.size.x == 0) continue;
      batch(t.id, run.clip);
      const glm::vec2 at = alignedCorner(run.rect, glm::vec2(t.size), run.alignment);
      // As many pixels on the screen as the texture has, starting on a whole pixel, so the letters
      // are not blurred by filtering.
      const ui::Rect r{at, at + glm::vec2(t.size)};
      // The vertex colour is white because the texture already has the text's colour; the fill of
      // 1 means no radial cut.
      addQuad(r, ui::Rect{{0.0f, 1.0f}, {1.0f, 0.0f}}, glm::vec4(1.0f, 1.0f, 1.0f, run.color.a),
              glm::vec3(1.0f, 0.0f, 1.0f));
    }
  }
  // The last batch has no following change to push it out.
  flushUi();
  // A scissor left on would also cut later clears and copies.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

glm::ivec2 GlRenderer::scenePixels(glm::ivec2 size) const {
  // A 1080 × 1920 window at scale 0.5 gets a 540 × 960 picture. At least one pixel is kept each
  // way, since an empty framebuffer cannot be drawn into.
  return glm::max(glm::ivec2(glm::round(glm::vec2(size) * _sceneScale)), glm::ivec2(1));
}

void GlRenderer::render(Scene& scene, int width, int height) {
  // A window without area has nothing to draw, and the aspect ratio would divide by zero.
  if (width <= 0 || height <= 0) return;
  _viewport = glm::ivec2(width, height);
  _sceneViewport = scenePixels(_viewport);
  _frameSize = _viewport;
  draw(scene, _viewport);
  // Counted after drawing, so ensureTarget() still sees 0 during the first frame.
  ++_framesDrawn;
}

void GlRenderer::draw(Scene& scene, glm::ivec2 size) {
  // The pictures the UI shows for the first time are decoded beside the 3-D scene's drawing,
  // which keeps this thread busy anyway.
  ui::buildDrawList(scene, _drawList);
  startDecoding();
  ensureTarget(scenePixels(size));
  // Must come before the light and shadow steps, which read this list. Its pointers hold for this
  // frame only.
  _list.collect(scene);
  const Backdrop* backdrop = Backdrop::of(scene);
  prepareLight(backdrop);
  prepareShadows();

  glBindFramebuffer(GL_FRAMEBUFFER, _target.framebuffer.get());
  glViewport(0, 0, _sceneViewport.x, _sceneViewport.y);
  glDisable(GL_SCISSOR_TEST);
  const Camera* camera = _list.camera;
  const glm::vec4 clear = camera ? camera->settings().clearColor : glm::vec4(0, 0, 0, 1);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  // glClear obeys the depth mask, so writing has to be on or the old depth values would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (camera) {
    // Set before the passes, which use it for lighting, haze, sorting and the floor's place.
    _light.cameraPosition = camera->object().position();
    // The aspect ratio comes from the window's size, since rounding can give the smaller picture a
    // slightly different one that would show as distortion after stretching.
    const glm::mat4 viewProjection =
        camera->projectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y)) *
        camera->viewMatrix();
    if (backdrop) drawSky(*backdrop, viewProjection);
    if (backdrop && backdrop->settings().showFloor) drawFloor(*backdrop, viewProjection);
    drawMeshes(viewProjection, false);
    drawParticles(*camera, viewProjection);
    // Last, because see-through meshes blend over what is already there, particles included.
    drawMeshes(viewProjection, true);
  } else {
    warnOnce("camera", [] { return "the scene has no main camera; only its UI is drawn"; });
  }

  if (_target.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _target.framebuffer.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _target.resolved.get());
    // Resolving needs source and destination of equal size, so any stretching is left to the
    // filter pass.
    glBlitFramebuffer(0, 0, _sceneViewport.x, _sceneViewport.y, 0, 0, _sceneViewport.x,
                      _sceneViewport.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  drawFiltered(camera);
  // The UI reads the sprites' pixels next, so their decoding must be finished by now.
  finishDecoding();
  drawUi(size);

  endParts();
  _texts.endFrame();
  _meshes.collect();
  // Reads one error flag per frame and warns only the first time, so a lasting fault does not fill
  // the log.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR)
    warnOnce("gl error",
             [error] { return fmt::format("OpenGL reported error 0x{:x} while drawing", error); });
}

bool GlRenderer::readPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) {
  // Cleared before the checks, so a refused request leaves no old pixels behind.
  rgba.clear();
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > _frameSize.x ||
      y + height > _frameSize.y) {
    log::error("render: cannot read {} x {} pixels at ({}, {}) of a {} x {} frame", width, height,
               x, y, _frameSize.x, _frameSize.y);
    return false;
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // Reads what was drawn to the window with filter and UI included. It has to happen before the
  // buffers are swapped, because the back buffer is undefined afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Rows are packed without padding, to match the size given to the array above.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return true;
}

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" {
// engine/render_gl/web_renderer.js
void veltrap_unmasked_renderer(char* into, int size);
}
#endif

// Never returns null: each failure is logged and yields a NullRenderer, so callers can draw
// without checking. A context must be current on the calling thread.
std::unique_ptr<Renderer> createGlRenderer(const GlRendererDesc& desc) {
  if (!SDL_GL_GetCurrentContext()) {
    log::error("render: no OpenGL context is current; drawing nothing");
    return std::make_unique<NullRenderer>();
  }
  const int version = gl::glVersion();
  const bool desktop = gl::isDesktopGl();
  // Versions are major × 10 + minor, so 33 stands for 3.3; desktop and ES contexts each have their
  // own minimum.
  if ((desktop && version < 33) || (!desktop && version < 30)) {
    log::error("render: OpenGL{} {}.{} is too old (3.3 or ES 3.0 needed); drawing nothing",
               desktop ? "" : " ES", version / 10, version % 10);
    return std::make_unique<NullRenderer>();
  }
  // A copy, so that the original still tells at the end whether the quality was asked for or
  // chosen here.
  GlRendererDesc resolved = desc;
#ifdef __EMSCRIPTEN__
  // WebGL names itself; the driver below is named by an extension, where the browser gives it.
  char unmasked[256] = {};
  veltrap_unmasked_renderer(unmasked, sizeof unmasked);
  const char* name =
      unmasked[0] ? unmasked : reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#else
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#endif
  if (resolved.quality == RenderQuality::Automatic)
    resolved.quality = qualityForRenderer(name ? name : "");
#ifdef __EMSCRIPTEN__
  // The browser draws in a process of its own, and a page may not wait for it.
  resolved.lowTrianglesPerPart = 0;
#endif
  auto renderer = std::make_unique<GlRenderer>(resolved);
  if (!renderer->init()) {
    log::error("render: the OpenGL renderer cannot start; drawing nothing");
    return std::make_unique<NullRenderer>();
  }
  log::info("render: {} on {}, {} quality{}",
            reinterpret_cast<const char*>(glGetString(GL_VERSION)), name ? name : "?",
            qualityName(resolved.quality),
            desc.quality == RenderQuality::Automatic ? " (chosen for the renderer)" : "");
  return renderer;
}

std::size_t releaseUnusedTexts(Renderer& renderer) {
  // A renderer of another kind keeps no texts, so the answer is 0 and nothing happens.
  auto* gl = dynamic_cast<GlRenderer*>(&renderer);
  return gl ? gl->releaseUnusedTexts() : 0;
}

// Looks for each name anywhere in the text, minding upper and lower case. An unknown or empty name
// counts as High, so a driver that gives no name gets full quality.
RenderQuality qualityForRenderer(std::string_view rendererName) {
  for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "WebKit WebGL"})
    if (rendererName.find(software) != std::string_view::npos) return RenderQuality::Low;
  return RenderQuality::High;
}

const char* qualityName(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::Low:
      return "low";
    case RenderQuality::High:
      return "high";
    default:
      return "automatic";
  }
}

RenderQuality glRendererQuality(const Renderer& renderer) {
  const auto* gl = dynamic_cast<const GlRenderer*>(&renderer);
  return gl ? gl->quality() : RenderQuality::High;
}

GlRendererStats glRendererStats(const Renderer& renderer) {
  const auto* gl = dynamic_cast<const GlRenderer*>(&renderer);
  return gl ? gl->stats() : GlRendererStats{};
}

// Expects tightly packed RGBA with the bottom row first, as readPixels() delivers it, and refuses
// an array whose size does not fit before anything is created.
bool savePng(const std::string& path, int width, int height,
             const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    log::error("screenshot: {} bytes are no {} x {} RGBA picture; '{}' not written", rgba.size(),
               width, height, path);
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log::error("screenshot: no picture for '{}' ({})", path, SDL_GetError());
    return false;
  }
  // GL rows run bottom to top, PNG rows top to bottom.
  const auto row = static_cast<std::size_t>(width) * 4;
  // Copied row by row because the surface's pitch may be longer than a row of pixels. At a height
  // of 3 the first PNG row comes from source row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(
        rgba.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
        static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
  const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!saved) log::error("screenshot: cannot write '{}' ({})", path, IMG_GetError());
  // Freed whether or not the file was written.
  SDL_FreeSurface(surface);
  return saved;
}

bool saveScreenshot(Renderer& renderer, int width, int height, const std::string& path) {
  std::vector<std::uint8_t> rgba;
  // NullRenderer always answers false here, so headless runs end with an error in the log and no
  // file.
  if (!renderer.readPixels(0, 0, width, height, rgba)) {
    log::error("screenshot: the renderer has no pixels to read; '{}' not written", path);
    return false;
  }
  return savePng(path, width, height, rgba);
}

}  // namespace engine
