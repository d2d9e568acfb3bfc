#pragma once
// The GL renderer's shader sources, without their #version line (see gl_program.h). Colours come
// in as sRGB; lighting is worked out in linear light and written back as sRGB.

namespace engine::gl::shaders {

inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

// Shared by the lit meshes and the floor: a soft key light that wraps past the terminator, a
// sky/ground ambient, a gentle highlight, a rim that lifts silhouettes off the background, and
// haze towards the horizon colour with distance. MAX_BLOBS, the most shadow casters, is defined
// in front of it.
inline constexpr const char* kLighting = R"(
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uHazeColor;
uniform vec2 uHaze;
// Soft shadows of the meshes onto what lies under them: per caster its centre (xz) and half
// extent (xz), then the height of its base and the strength.
uniform int uBlobCount;
uniform vec4 uBlobShapes[MAX_BLOBS];
uniform vec4 uBlobBases[MAX_BLOBS];
vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 toSrgb(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
float blobShadow(vec3 world, vec3 n) {
  if (n.y < 0.3) return 1.0;
  float lit = 1.0;
  float slope = 1.0 / max(uLightDirection.y, 0.35);
  for (int i = 0; i < MAX_BLOBS; ++i) {
    if (i >= uBlobCount) break;
    vec4 shape = uBlobShapes[i];
    vec4 base = uBlobBases[i];
    float below = base.x - world.y;
    if (below < -0.02) continue;
    // Where this point's ray to the light crosses the caster's base.
    vec2 q = world.xz + uLightDirection.xz * (max(below, 0.0) * slope);
    // A rounded box around the footprint, softer and wider the higher the caster floats.
    vec2 d = abs(q - shape.xy) / (shape.zw + 0.2 + below * 0.3);
    if (max(d.x, d.y) >= 1.0) continue;
    float r = pow(d.x * d.x * d.x + d.y * d.y * d.y, 1.0 / 3.0);
    float fade = base.y / (1.0 + below * 0.6);
    lit *= 1.0 - fade * (1.0 - smoothstep(0.6 - min(below, 0.4), 1.0, r));
  }
  return lit;
}
vec3 shade(vec3 albedo, vec3 n, vec3 world, float gloss, float rimAmount) {
  float shadow = blobShadow(world, n);
  vec3 v = normalize(uCameraPosition - world);
  float ndl = dot(n, uLightDirection);
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0) * shadow;
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) * mix(0.7, 1.0, shadow);
  vec3 h = normalize(uLightDirection + v);
  float highlight = pow(max(dot(n, h), 0.0), 40.0) * gloss * step(0.0, ndl) * shadow;
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * rimAmount;
  return albedo * (ambient + uLightColor * diffuse) + uLightColor * highlight +
         uAmbientSky * rim;
}
// Rolls bright light off smoothly instead of clipping it: exact below 0.8, approaching 1 above.
vec3 shoulder(vec3 c) {
  vec3 over = max(c - 0.8, vec3(0.0));
  return min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over / 0.2));
}
vec3 haze(vec3 linearColor, vec3 world) {
  float f = smoothstep(uHaze.x, uHaze.y, length(uCameraPosition - world));
  return mix(linearColor, toLinear(uHazeColor), f);
}
)";

// Fragment shaders that light surfaces come after kLighting (see buildProgram).
inline constexpr const char* kLitFragment = R"(
uniform vec4 uColor;
uniform float uGloss;
uniform float uUnlit;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 base = uColor * vColor;
  vec3 albedo = toLinear(base.rgb);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 lit = mix(shoulder(shade(albedo, n, vWorld, uGloss, 0.25)), albedo, uUnlit);
  fragColor = vec4(toSrgb(haze(lit, vWorld)), base.a);
}
)";

// The sky: a gradient by the height of the view ray, brighter towards the light.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vNdc = corner * 2.0 - 1.0;
  gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
in vec2 vNdc;
out vec4 fragColor;
vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
  float t = smoothstep(-0.02, 0.55, dir.y);
  vec3 sky = mix(toLinear(uSkyHorizon), toLinear(uSkyTop), t);
  float glow = pow(max(dot(dir, uLightDirection), 0.0), 12.0);
  sky += toLinear(uLightColor) * glow * 0.18;
  fragColor = vec4(pow(sky, vec3(1.0 / 2.2)), 1.0);
}
)";

// The floor: a large plane at the floor height with faint tiles, lit like the meshes (shadows
// included) and hazing into the horizon.
inline constexpr const char* kFloorVertex = R"(
uniform mat4 uViewProjection;
uniform float uFloorY;
uniform float uExtent;
uniform vec3 uCenter;
out vec3 vWorld;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vWorld = vec3(uCenter.x + corner.x * uExtent, uFloorY, uCenter.z + corner.y * uExtent);
  gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

inline constexpr const char* kFloorFragment = R"(
uniform vec3 uFloorColor;
uniform float uTile;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  vec3 albedo = toLinear(uFloorColor);
  vec2 cell = abs(fract(vWorld.xz / uTile) - 0.5);
  float edge = max(cell.x, cell.y);
  float width = fwidth(vWorld.x / uTile) + fwidth(vWorld.z / uTile);
  float line = smoothstep(0.5 - width * 1.5, 0.5, edge);
  albedo *= 1.0 - 0.06 * line;
  vec3 lit = shoulder(shade(albedo, vec3(0.0, 1.0, 0.0), vWorld, 0.0, 0.0));
  fragColor = vec4(toSrgb(haze(lit, vWorld)), 1.0);
}
)";

// Particles: camera-facing quads built on the CPU; a soft round spot each.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float a = 1.0 - smoothstep(0.55, 1.0, d);
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The camera's picture onto the screen, with the Camera_Filter tint: mix(src, colour, alpha).
inline constexpr const char* kFilterFragment = R"(
uniform sampler2D uImage;
uniform vec4 uTint;
in vec2 vNdc;
out vec4 fragColor;
void main() {
  vec3 src = texture(uImage, vNdc * 0.5 + 0.5).rgb;
  fragColor = vec4(mix(src, uTint.rgb, uTint.a), 1.0);
}
)";

// UI quads in screen pixels: flat colour, sprite or text texture, cut by a radial fill.
// aFill: x the part of a turn shown (1 for all), y the start angle (radians counterclockwise
// from +x), z 1 for a clockwise sweep. aLocal runs 0..1 over the rect.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec3 aFill;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec3 vFill;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vFill = aFill;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
uniform sampler2D uTexture;
uniform float uTextured;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec3 vFill;
out vec4 fragColor;
const float TAU = 6.2831853;
void main() {
  vec4 c = vColor;
  if (uTextured > 0.5) c *= texture(uTexture, vUv);
  if (vFill.x < 1.0) {
    vec2 p = vLocal - 0.5;
    float a = atan(p.y, p.x) - vFill.y;
    if (vFill.z > 0.5) a = -a;
    a = mod(a + 2.0 * TAU, TAU);
    // A pixel wide soft edge along the sweep's end, so the cut does not shimmer as it moves.
    float edge = 1.5 * fwidth(vLocal.x) / max(length(p), 1e-3);
    c.a *= 1.0 - smoothstep(vFill.x * TAU - edge, vFill.x * TAU, a);
  }
  fragColor = c;
}
)";

}  // namespace engine::gl::shaders
