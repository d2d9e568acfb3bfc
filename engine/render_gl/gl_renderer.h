#pragma once
/// The OpenGL renderer (3.3 core on desktop, ES 3.0 on phones) behind engine::Renderer.
///
/// Each frame it draws, as the scene's main camera sees it: the Backdrop's sky and floor (with
/// soft round shadows under the meshes above it), the lit meshes (one directional light plus the
/// scene's ambient; "_Color" times any per-vertex colours; shader "Unlit" skips the lighting,
/// anything else is lit), the particles, then the camera's image effects ("Lumo/Camera_Filter":
/// the picture mixed with the effect's "_Color" by its alpha), then the scene's UI on top.
///
/// Meshes are uploaded the first time they are in view and kept until their Mesh is gone; a mesh
/// wholly outside the view is not drawn. Text is set with SDL2_ttf into textures kept while they
/// are drawn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

/// How much of the picture the GL renderer draws.
enum class RenderQuality {
  /// Low on a software renderer, High on anything else; decided once, when the renderer starts.
  Automatic,
  /// For a renderer that draws on the CPU: one sample per pixel, the 3-D scene drawn at
  /// GlRendererDesc::lowSceneScale of the window's size and stretched to it (the UI keeps every
  /// pixel), and shadows under the GlRendererDesc::lowShadowCasters meshes nearest the camera.
  Low,
  /// The full picture: multisampled edges, every pixel drawn.
  High,
};

/// The quality for the driver's renderer name (GL_RENDERER; in a browser page the unmasked
/// renderer of WEBGL_debug_renderer_info when the browser gives it): Low for the software
/// renderers llvmpipe, softpipe and SwiftShader, and for a browser's "WebKit WebGL", which hides
/// the driver (the software renderer of a machine without a GPU often shows only that); High
/// for anything else.
RenderQuality qualityForRenderer(std::string_view rendererName);
/// "low", "high" or "automatic".
const char* qualityName(RenderQuality quality);

/// How the GL renderer draws.
struct GlRendererDesc {
  RenderQuality quality = RenderQuality::Automatic;
  /// Samples per pixel of the scene (edges of meshes) at High; 1 for none. Lowered to what the
  /// driver allows.
  int msaaSamples = 4;
  /// Width and height of the 3-D scene's picture at Low, as a part of the window's (0..1].
  float lowSceneScale = 0.75f;
  /// Meshes nearest the camera that cast their soft shadows at Low (High: the first 32).
  int lowShadowCasters = 8;
  /// At Low, the frame's meshes go to the driver in parts of at least this many triangles, and
  /// each part is waited for once the next has been handed over: a renderer on the CPU holds
  /// every triangle it was given until it draws them, so its memory follows the part, not the
  /// frame. 0 hands every frame over in one.
  int lowTrianglesPerPart = 4096;
};

/// A GL renderer for the context current on this thread. Without a usable context (or when its
/// shaders cannot be built) the reason is logged and a NullRenderer comes back instead.
std::unique_ptr<Renderer> createGlRenderer(const GlRendererDesc& desc = {});

/// Lets go of the text textures `renderer` did not draw in its last frame (the system is low on
/// memory); returns how many. Nothing happens when `renderer` is not a GL renderer.
std::size_t releaseUnusedTexts(Renderer& renderer);

/// The quality `renderer` draws at (never Automatic); High when it is not a GL renderer.
RenderQuality glRendererQuality(const Renderer& renderer);

/// What a GL renderer keeps on the graphics card.
struct GlRendererStats {
  /// Meshes uploaded since the renderer started.
  std::size_t meshUploads = 0;
  /// Meshes uploaded and still kept.
  std::size_t meshesKept = 0;
  /// Text textures kept.
  std::size_t textsKept = 0;
};
/// The numbers of `renderer`; all zero when it is not a GL renderer.
GlRendererStats glRendererStats(const Renderer& renderer);

/// Writes `rgba` (4 bytes a pixel, rows bottom to top as Renderer::readPixels gives them) to a
/// PNG file at `path`; false with an error logged when it cannot.
bool savePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

/// Reads the whole last frame of `renderer` (`width` × `height` pixels) and saves it as a PNG.
bool saveScreenshot(Renderer& renderer, int width, int height, const std::string& path);

}  // namespace engine
