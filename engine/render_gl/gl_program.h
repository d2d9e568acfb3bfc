#pragma once
// Shader programs written once for OpenGL 3.3 core and OpenGL ES 3.0: the sources carry no
// #version line; the preamble for the context in use goes in front of them.

#include <string_view>

#include "engine/render_gl/gl_api.h"

namespace engine::gl {

/// The first lines of every shader for the current context.
std::string_view preamble();

/// A linked program, or 0 with the compiler's words logged under `name`. `shared` goes in front
/// of the fragment shader (functions several shaders use).
GLuint buildProgram(std::string_view name, std::string_view vertex, std::string_view fragment,
                    std::string_view shared = {});

/// Owns one GL object name; deletes it with `Delete` when it goes.
template <void (*Delete)(GLuint)>
class Owned {
 public:
  Owned() = default;
  explicit Owned(GLuint id) : _id(id) {}
  Owned(Owned&& other) noexcept : _id(other._id) { other._id = 0; }
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      _id = other._id;
      other._id = 0;
    }
    return *this;
  }
  ~Owned() { reset(); }
  GLuint get() const { return _id; }
  explicit operator bool() const { return _id != 0; }
  void reset() {
    if (_id) Delete(_id);
    _id = 0;
  }

 private:
  GLuint _id = 0;
};

void deleteProgram(GLuint id);
void deleteBuffer(GLuint id);
void deleteVertexArray(GLuint id);
void deleteTexture(GLuint id);
void deleteFramebuffer(GLuint id);
void deleteRenderbuffer(GLuint id);

using Program = Owned<deleteProgram>;
using Buffer = Owned<deleteBuffer>;
using VertexArray = Owned<deleteVertexArray>;
using Texture = Owned<deleteTexture>;
using Framebuffer = Owned<deleteFramebuffer>;
using Renderbuffer = Owned<deleteRenderbuffer>;

GLuint genBuffer();
GLuint genVertexArray();
GLuint genTexture();
GLuint genFramebuffer();
GLuint genRenderbuffer();

}  // namespace engine::gl
