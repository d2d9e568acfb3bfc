/*
 * Compiles and links shader programs, and wraps the creation and deletion of GL objects in plain
 * functions. buildProgram puts the context's preamble before each source, links both stages and
 * asks for errors only afterwards. The delete functions share one signature so that Owned can take
 * them as template arguments, and the gen functions return the single name that Owned then holds.
 * All of it needs a current context.
 */
#include "engine/render_gl/gl_program.h"

#include <string>

#include "engine/log/log.h"

namespace engine::gl {

// GLSL requires the version line before anything else, so this text must come first. OpenGL ES
// fragment shaders also have no default precision for floats, so without the second line they
// would not compile.
std::string_view preamble() {
  if (isDesktopGl()) return "#version 330 core\n";
  return "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";
}

namespace {
std::string infoLog(GLuint id, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the closing zero and may be 0, so the buffer has at least one
  // character; trailing zeros and line ends are trimmed below.
  std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  if (program)
    glGetProgramInfoLog(id, length, nullptr, text.data());
  else
    glGetShaderInfoLog(id, length, nullptr, text.data());
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

GLuint compile(GLenum stage, std::string_view shared, std::string_view source) {
  const std::string_view head = preamble();
  // A default string_view has a null data pointer; a line break stands in so that GL gets a real
  // pointer for each part.
  if (shared.empty()) shared = "\n";
  const GLchar* parts[] = {head.data(), shared.data(), source.data()};
  // Lengths are passed explicitly because a string_view need not end in a zero.
  const GLint lengths[] = {static_cast<GLint>(head.size()), static_cast<GLint>(shared.size()),
                           static_cast<GLint>(source.size())};
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 3, parts, lengths);
  glCompileShader(shader);
  // The status is not asked for here: the question can make the driver wait, and buildProgram asks
  // after linking.
  return shader;
}
}  // namespace

GLuint buildProgram(std::string_view name, std::string_view vertex, std::string_view fragment,
                    std::string_view shared) {
  const GLuint vs = compile(GL_VERTEX_SHADER, {}, vertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, shared, fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    for (GLuint s : {vs, fs}) {
      GLint ok = GL_FALSE;
      glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
      if (!ok)
        log::error("render: shader '{}' ({}) does not compile: {}", name,
                   s == vs ? "vertex" : "fragment", infoLog(s, false));
    }
    log::error("render: shader '{}' does not link: {}", name, infoLog(program, true));
  }
  // Shaders still attached to a program are only marked for deletion and go with it, so this is
  // right on both paths.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!linked) {
    glDeleteProgram(program);
    // 0 is the value Owned treats as holding nothing, so callers can test the wrapped program
    // directly.
    return 0;
  }
  return program;
}

void deleteProgram(GLuint id) {
  glDeleteProgram(id);
}
void deleteBuffer(GLuint id) {
  glDeleteBuffers(1, &id);
}
void deleteVertexArray(GLuint id) {
  glDeleteVertexArrays(1, &id);
}
void deleteTexture(GLuint id) {
  glDeleteTextures(1, &id);
}
void deleteFramebuffer(GLuint id) {
  glDeleteFramebuffers(1, &id);
}
void deleteRenderbuffer(GLuint id) {
  glDeleteRenderbuffers(1, &id);
}

GLuint genBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return id;
}
GLuint genVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return id;
}
GLuint genTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return id;
}

GLuint genFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return id;
}
GLuint genRenderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  return id;
}

}  // namespace engine::gl
