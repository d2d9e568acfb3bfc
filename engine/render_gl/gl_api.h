#pragma once
/// The OpenGL entry points: through libepoxy on the desktop, which finds those of a 3.3 core or an
/// ES 3.0 context at run time, and straight from the browser's WebGL 2 (OpenGL ES 3.0) in the web
/// build.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gl {

/// Whether the current context is desktop OpenGL (false: OpenGL ES).
inline bool isDesktopGl() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return epoxy_is_desktop_gl();
#endif
}

/// The current context's version as major × 10 + minor (33 for 3.3, 30 for ES 3.0).
inline int glVersion() {
#ifdef __EMSCRIPTEN__
  return 30;
#else
  return epoxy_gl_version();
#endif
}

}  // namespace engine::gl
