#include "engine/platform/window.h"

#include <SDL.h>

#include <mutex>

#include "engine/log/log.h"
#include "engine/render_gl/gl_api.h"

namespace engine {

namespace {

class NullWindow final : public Window {
 public:
  explicit NullWindow(glm::ivec2 size) : _size(size) {}
  glm::ivec2 size() const override { return _size; }
  glm::ivec2 drawableSize() const override { return _size; }
  GraphicsApi api() const override { return GraphicsApi::None; }
  bool vsync() const override { return false; }
  bool isSystemWindow() const override { return false; }
  void present() override {}
  void fitBuffers() override {}

 private:
  glm::ivec2 _size;
};

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, SDL_GLContext context, GraphicsApi api, bool vsync)
      : _window(window), _context(context), _api(api), _vsync(vsync), _buffers(drawableSize()) {}
  ~SdlWindow() override {
    if (_context) SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    // SDL's video stays up until the process ends, and so does the GL driver (see createWindow).
    // Unloading it leaves blocks behind that no leak checker can name, and gains nothing.
  }
  glm::ivec2 size() const override {
    glm::ivec2 s;
    SDL_GetWindowSize(_window, &s.x, &s.y);
    return s;
  }
  glm::ivec2 drawableSize() const override {
    if (!_context) return size();
    glm::ivec2 s;
    SDL_GL_GetDrawableSize(_window, &s.x, &s.y);
    return s;
  }
  GraphicsApi api() const override { return _api; }
  bool vsync() const override { return _vsync; }
  bool isSystemWindow() const override { return true; }
  void present() override {
    if (!_context) return;
    // The size at the swap is the size the next frame's buffers take.
    _buffers = drawableSize();
    SDL_GL_SwapWindow(_window);
  }
  void fitBuffers() override {
    if (!_context || drawableSize() == _buffers) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    present();
  }

 private:
  SDL_Window* _window;
  SDL_GLContext _context;
  GraphicsApi _api;
  bool _vsync;
  // The size of the buffers drawn into: the drawable's at the last present.
  glm::ivec2 _buffers;
};

const char* apiName(GraphicsApi api) {
  return api == GraphicsApi::OpenGLES30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
}

void askFor(GraphicsApi api) {
  const bool es = api == GraphicsApi::OpenGLES30;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws the scene off screen (with its own depth and multisampling), so the
  // window needs colour only.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool validDesc(const WindowDesc& desc) {
  if (desc.width > 0 && desc.height > 0) return true;
  log::error("window: size {} x {} is not positive; opening no window", desc.width, desc.height);
  return false;
}

}  // namespace

GraphicsApi defaultGraphicsApi() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
  return GraphicsApi::OpenGLES30;
#else
  return GraphicsApi::OpenGL33Core;
#endif
}

std::unique_ptr<Window> createNullWindow(const WindowDesc& desc) {
  return std::make_unique<NullWindow>(validDesc(desc) ? glm::ivec2(desc.width, desc.height)
                                                      : glm::ivec2(540, 960));
}

std::unique_ptr<Window> createWindow(const WindowDesc& desc) {
  if (!validDesc(desc)) return createNullWindow(desc);
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  // Mouse and touch stay apart: the input layer makes the mouse a finger itself.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  const GraphicsApi asked = desc.api == GraphicsApi::None ? defaultGraphicsApi() : desc.api;
  // An ES context on an X11 desktop goes through EGL, as on a phone, rather than through GLX's
  // ES profile.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, asked == GraphicsApi::OpenGLES30 ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log::error("window: no video ({}); running without a window", SDL_GetError());
    return createNullWindow(desc);
  }

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  askFor(asked);
  SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, desc.width, desc.height, flags);
  if (!window) {
    log::error("window: no OpenGL window ({}); trying one without OpenGL", SDL_GetError());
    window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              desc.width, desc.height, flags & ~SDL_WINDOW_OPENGL);
    if (!window) {
      log::error("window: no window at all ({}); running without one", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return createNullWindow(desc);
    }
    return std::make_unique<SdlWindow>(window, nullptr, GraphicsApi::None, false);
  }

  GraphicsApi api = asked;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    api = asked == GraphicsApi::OpenGLES30 ? GraphicsApi::OpenGL33Core : GraphicsApi::OpenGLES30;
    log::warn("window: no {} context ({}); trying {}", apiName(asked), SDL_GetError(),
              apiName(api));
    askFor(api);
    context = SDL_GL_CreateContext(window);
  }
  if (!context) {
    log::error("window: no OpenGL context ({}); drawing nothing", SDL_GetError());
    return std::make_unique<SdlWindow>(window, nullptr, GraphicsApi::None, false);
  }

  bool vsync = false;
#ifdef __EMSCRIPTEN__
  // The browser shows a page's frames with the display, one a refresh, whatever is asked.
  vsync = true;
#else
  if (desc.vsync) {
    vsync = SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) log::warn("window: no vsync ({}); the frame loop paces itself", SDL_GetError());
  } else {
    SDL_GL_SetSwapInterval(0);
  }
#endif
  glm::ivec2 pixels;
  SDL_GL_GetDrawableSize(window, &pixels.x, &pixels.y);
  log::info("window: {} x {} points, {} x {} pixels, {} on {}", desc.width, desc.height, pixels.x,
            pixels.y, apiName(api), SDL_GetCurrentVideoDriver());
  // Held once more than SDL holds it, so closing the window keeps the driver loaded. A later
  // window of the process then reaches it the same way (GLX or EGL) as this one.
  static std::once_flag driverHeld;
  std::call_once(driverHeld, [] { SDL_GL_LoadLibrary(nullptr); });
  return std::make_unique<SdlWindow>(window, context, api, vsync);
}

}  // namespace engine
