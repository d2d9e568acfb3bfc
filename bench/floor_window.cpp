// The floor of the game's start-up on this stack: an SDL2 window of the game's size with an
// OpenGL 3.3 core context that builds the game's own six GL programs (the renderer's sources, the
// lit ones with the shadow loop as short as at low quality) and draws once with each, over the
// whole window, before it presents and says "shown". Nothing the game does before its first frame
// can cost less than this; first_frame_bench times the game against it.

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "engine/render_gl/shaders.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
/// Shadow casters the lit shaders loop over at low quality.
constexpr int kLowShadowCasters = 8;

GLuint compile(GLenum stage, const std::string& source) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

GLuint build(const char* vertex, const char* fragment, const std::string& shared = {}) {
  const std::string head = "#version 330 core\n";
  const GLuint vs = compile(GL_VERTEX_SHADER, head + vertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, head + shared + fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

// One vertex layout for every program's attributes (locations 0 to 4), three vertices of a
// triangle that covers the window once the programs' matrices map it there.
struct Vertex {
  float position[3];
  float second[3];
  float color[4];
  float local[2];
  float fill[3];
};

void setMatrix(GLuint program, const char* name, const float* columns) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, columns);
}

}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor_window: no video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("floor_window", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "floor_window: no OpenGL 3.3 core window: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    return 1;
  }
  SDL_GL_SetSwapInterval(1);

  namespace s = engine::gl::shaders;
  const std::string lighting =
      "#define MAX_BLOBS " + std::to_string(kLowShadowCasters) + "\n" + s::kLighting;
  const GLuint lit = build(s::kLitVertex, s::kLitFragment, lighting);
  const GLuint sky = build(s::kSkyVertex, s::kSkyFragment);
  const GLuint floor = build(s::kFloorVertex, s::kFloorFragment, lighting);
  const GLuint particles = build(s::kParticleVertex, s::kParticleFragment);
  const GLuint filter = build(s::kSkyVertex, s::kFilterFragment);
  const GLuint ui = build(s::kUiVertex, s::kUiFragment);
  if (!lit || !sky || !floor || !particles || !filter || !ui) {
    std::fprintf(stderr, "floor_window: a program of the game does not build\n");
    return 1;
  }

  // Positions (0,0), (4,0), (0,4) become clip space (-1,-1), (3,-1), (-1,3): the whole window.
  // The fourth vertex is there for the floor's strip, which reads no attribute.
  const Vertex triangle[4] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 1, 1}, {0, 0}, {1, 0, 1}},
      {{4, 0, 0}, {0, 1, 0}, {1, 1, 1, 1}, {2, 0}, {1, 0, 1}},
      {{0, 4, 0}, {0, 1, 0}, {1, 1, 1, 1}, {0, 2}, {1, 0, 1}},
      {{4, 4, 0}, {0, 1, 0}, {1, 1, 1, 1}, {2, 2}, {1, 0, 1}},
  };
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  const struct {
    GLint size;
    std::size_t offset;
  } attributes[] = {{3, offsetof(Vertex, position)},
                    {3, offsetof(Vertex, second)},
                    {4, offsetof(Vertex, color)},
                    {2, offsetof(Vertex, local)},
                    {3, offsetof(Vertex, fill)}};
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(attributes[i].offset));
  }
  // A 1 x 1 picture for the programs that sample one.
  GLuint texture = 0;
  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  // x - 1, y - 1: the triangle above over the window.
  const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The floor's plane (x, z) straight onto the window.
  const float floorView[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  glUseProgram(sky);
  setMatrix(sky, "uInverseViewProjection", identity);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  glUseProgram(floor);
  setMatrix(floor, "uViewProjection", floorView);
  glUniform1f(glGetUniformLocation(floor, "uExtent"), 1.0f);
  glUniform1f(glGetUniformLocation(floor, "uTile"), 0.25f);
  glUniform3f(glGetUniformLocation(floor, "uFloorColor"), 0.5f, 0.5f, 0.5f);
  glUniform2f(glGetUniformLocation(floor, "uHaze"), 1e6f, 2e6f);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glUseProgram(lit);
  setMatrix(lit, "uModel", identity);
  setMatrix(lit, "uViewProjection", shift);
  const float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  glUniformMatrix3fv(glGetUniformLocation(lit, "uNormalMatrix"), 1, GL_FALSE, normalMatrix);
  glUniform4f(glGetUniformLocation(lit, "uColor"), 0.8f, 0.3f, 0.2f, 1.0f);
  glUniform2f(glGetUniformLocation(lit, "uHaze"), 1e6f, 2e6f);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(particles);
  setMatrix(particles, "uViewProjection", shift);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisable(GL_BLEND);

  glUseProgram(filter);
  glUniform1i(glGetUniformLocation(filter, "uImage"), 0);
  glUniform4f(glGetUniformLocation(filter, "uTint"), 0.0f, 0.0f, 0.0f, 0.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  glEnable(GL_BLEND);
  glUseProgram(ui);
  glUniform2f(glGetUniformLocation(ui, "uScreen"), 2.0f, 2.0f);
  glUniform1i(glGetUniformLocation(ui, "uTexture"), 0);
  glUniform1f(glGetUniformLocation(ui, "uTextured"), 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisable(GL_BLEND);

  SDL_GL_SwapWindow(window);
  std::puts("shown");
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  // Video stays up until the process ends, as in the game and the bare window.
  return 0;
}
