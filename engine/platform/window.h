#pragma once
/// The game's window and its OpenGL context.
///
/// Desktop builds get OpenGL 3.3 core unless asked for OpenGL ES 3.0, Android builds ES 3.0; the
/// renderer writes one set of shaders for both. Without a display the null window stands in, so
/// the game runs headless.

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace engine {

/// Which OpenGL the context speaks.
enum class GraphicsApi {
  /// No context: the null window, or a window whose context could not be made.
  None,
  /// Desktop OpenGL 3.3, core profile.
  OpenGL33Core,
  /// OpenGL ES 3.0 (phones; desktops whose driver has no 3.3 core, or that are asked for it).
  OpenGLES30,
};

/// The GL a window asks for unless told otherwise: ES 3.0 on Android and in a browser page (WebGL
/// 2), 3.3 core elsewhere.
GraphicsApi defaultGraphicsApi();

/// How to open the window.
struct WindowDesc {
  /// The title bar's text (desktop).
  std::string title = "veltrap";
  /// Screen coordinates (points); portrait by default, as on a phone.
  int width = 540;
  int height = 960;
  /// Whether the player may resize it (desktop).
  bool resizable = true;
  /// Draws at the screen's full pixel density (drawable size larger than the window size).
  bool highDpi = true;
  /// Waits for the display at each present.
  bool vsync = true;
  /// The GL asked for first; when the driver cannot make it, the other one is tried (with a
  /// warning). None is taken as the default.
  GraphicsApi api = defaultGraphicsApi();
};

/// A window with a current GL context, or a stand-in.
class Window {
 public:
  virtual ~Window() = default;
  /// Screen coordinates (points), where the system measures pointer positions.
  virtual glm::ivec2 size() const = 0;
  /// Pixels drawn; larger than size() on a high-DPI screen.
  virtual glm::ivec2 drawableSize() const = 0;
  /// The GL of its context.
  virtual GraphicsApi api() const = 0;
  /// Whether presenting waits for the display, so the frame loop need not pace itself.
  virtual bool vsync() const = 0;
  /// Whether a real system window is there (it delivers events even without a GL context).
  virtual bool isSystemWindow() const = 0;
  /// Shows the frame drawn since the last present.
  virtual void present() = 0;
  /// Call before drawing a frame: makes the buffers drawn into the size drawableSize() says. A
  /// system's GL (GLX, EGL, a phone's) gives the buffers a new window size only at a present, so
  /// a frame drawn after a resize with no present since would land in buffers of the old size
  /// (its bottom-left part only). Then one black frame is presented first.
  virtual void fitBuffers() = 0;
};

/// An SDL window with a GL context, of the API the desc asks for when the driver can make it.
/// Without video it gives the null window; when no GL context can be made it gives a window
/// without one (api() None). Either way the reason is logged. On X11, ES goes through EGL and
/// desktop GL through GLX; the GL driver then stays loaded, so the first GL window of a process
/// decides which of the two every later one uses.
std::unique_ptr<Window> createWindow(const WindowDesc& desc = {});
/// A window that is not there: size() and drawableSize() are the desc's size, present() does
/// nothing.
std::unique_ptr<Window> createNullWindow(const WindowDesc& desc = {});

}  // namespace engine
