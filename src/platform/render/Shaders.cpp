#include "platform/render/Shaders.h"

namespace patrol::shaders {

// Lit geometry comes in four variants (see kLitFragment); the defines reach both stages.
// The plain one hands the fragment stage as little as possible: the lit colour, texture
// coordinates and the view depth for the fog; the untextured one not even the coordinates.
const char* const kLitVertex = R"(
#if defined(POINTS) || defined(REFLECT)
#define DETAILED
#endif
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aExtra;  // texture layer / 255, unlit, reflectivity, spare
uniform mat4 uViewProj;
uniform vec4 uDepthRow;    // world point to its depth along the view, metres
uniform vec3 uSunDir;      // direction the light travels
uniform vec3 uSunColor;    // colour times intensity (0 when lights are off)
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform float uWhiteLayer;  // the texture array's plain white layer
#ifdef DETAILED
out vec3 vWorld;
out vec3 vNormal;
out vec4 vAlbedo;
out vec3 vLight;
out float vReflect;
#else
out vec4 vColor;
#endif
#ifndef UNTEXTURED
out vec2 vUv;
flat out float vLayer;
#endif
out float vDepth;
void main() {
#ifndef UNTEXTURED
  vUv = aUv;
  float layer = floor(aExtra.x * 255.0 + 0.5);
  vLayer = layer > 254.0 ? uWhiteLayer : layer;
#endif
  vDepth = dot(uDepthRow, vec4(aPos, 1.0));
  vec3 n = normalize(aNormal);
  float ndl = max(dot(n, -uSunDir), 0.0);
  vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
  vec3 light = aExtra.y > 0.5 ? vec3(1.0) : amb + uSunColor * ndl;
#ifdef DETAILED
  vWorld = aPos;
  vNormal = aNormal;
  vAlbedo = aColor;
  vLight = light;
  vReflect = aExtra.z;
#else
  vColor = vec4(aColor.rgb * light, aColor.a);
#endif
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Built four ways: plain (textured ground, roads, stripes), UNTEXTURED (plain without the
// texture read: scenery, barriers, cars of one colour, most of what is not ground), with
// POINTS (street lamps), and with POINTS and REFLECT (reflective paint, glass, mirrors: small
// areas). llvmpipe pays for every branch of a shader on every pixel, so what a variant does
// not need, it does not contain: the texture read is a quarter of the frame's work in the
// heaviest level, and a surface without a texture would only multiply by white.
const char* const kLitFragment = R"(
#if defined(POINTS) || defined(REFLECT)
#define DETAILED
in vec3 vWorld;
in vec3 vNormal;
in vec4 vAlbedo;
in vec3 vLight;
in float vReflect;
#else
in vec4 vColor;
#endif
#ifndef UNTEXTURED
in vec2 vUv;
flat in float vLayer;
#endif
in float vDepth;
uniform sampler2DArray uTextures;  // untextured surfaces read its white layer
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;            // start, 1 / (end - start), metres of view depth
#ifdef POINTS
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz, range
uniform vec3 uPointColor[8];
#endif
#ifdef REFLECT
uniform samplerCube uProbe;
uniform sampler2D uReflectionTex;
uniform int uMirror;          // 1: this draw samples _ReflectionTex in screen space
uniform vec2 uViewport;
uniform float uProbeIntensity;
#endif
out vec4 fragColor;
void main() {
#ifdef UNTEXTURED
  vec3 color = vColor.rgb;
  float alpha = vColor.a;
#else
  vec4 tex = texture(uTextures, vec3(vUv, vLayer));
#endif
#ifdef DETAILED
  vec4 albedo = vAlbedo * tex;
  vec3 light = vLight;
  vec3 n = normalize(vNormal);
#ifdef POINTS
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * att * att * max(dot(n, d / max(dist, 0.001)), 0.0);
  }
#endif
  vec3 color = albedo.rgb * light;
  float alpha = albedo.a;
#ifdef REFLECT
  vec3 view = normalize(vWorld - uEye);
  if (uMirror == 1) {
    vec3 refl = texture(uReflectionTex, gl_FragCoord.xy / uViewport).rgb;
    color = mix(color, refl, vReflect);
  } else if (vReflect > 0.0) {
    float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(-view, n), 0.0), 3.0);
    vec3 env = texture(uProbe, reflect(view, n)).rgb * uProbeIntensity;
    color = mix(color, env, clamp(vReflect * fresnel, 0.0, 1.0));
  }
#endif
#elif !defined(UNTEXTURED)
  vec3 color = vColor.rgb * tex.rgb;
  float alpha = vColor.a * tex.a;
#endif
  float f = clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, f), alpha);
}
)";

const char* const kSkyDomeVertex = R"(
layout(location = 0) in vec3 aDir;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewRot;  // projection times the view's rotation: the dome moves with the eye
out vec4 vColor;
void main() {
  vColor = aColor;
  vec4 p = uViewRot * vec4(aDir, 1.0);
  gl_Position = p.xyww;  // on the far plane
}
)";

const char* const kSkyDomeFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, 1.0); }
)";

const char* const kEffectVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShape;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vShape;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kEffectFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vShape;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform int uAdditive;
out vec4 fragColor;
void main() {
  vec2 p = vUv * 2.0 - 1.0;
  float a;
  if (vShape < 0.5) a = 1.0 - smoothstep(0.2, 1.0, length(p));        // blob shadow
  else if (vShape < 1.5) a = 1.0 - smoothstep(0.3, 1.0, abs(p.x));     // rain streak
  else if (vShape < 2.5) a = 1.0 - smoothstep(0.4, 1.0, length(p));    // snow flake
  else if (vShape < 3.5) a = pow(1.0 - clamp(length(p), 0.0, 1.0), 2.0);  // spark
  else a = 1.0;                                                           // confetti
  float f = clamp((length(vWorld - uEye) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  vec3 c = uAdditive == 1 ? vColor.rgb * (1.0 - f) : mix(vColor.rgb, uFogColor, f);
  fragColor = vec4(c, vColor.a * a);
}
)";

const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;     // window pixels, y down
layout(location = 1) in vec2 aLocal;   // pixels from the rectangle's centre
layout(location = 2) in vec4 aShape;   // half width, half height, corner radius, softness
layout(location = 3) in vec4 aTex;     // u, v, layer (icons) or outline width (shapes), unused
layout(location = 4) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vShape;
out vec3 vTex;
out vec4 vColor;
void main() {
  vLocal = aLocal;
  vShape = aShape;
  vTex = aTex.xyz;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Each kind of UI quad has its own small program: llvmpipe runs every branch of a shader for
// every pixel, so one shader for all kinds would pay for all their texture reads everywhere.
const char* const kUiShapeFragment = R"(
in vec2 vLocal;
in vec4 vShape;
in vec3 vTex;
in vec4 vColor;
out vec4 fragColor;
void main() {
  // Rounded rectangle by its distance to the edge; soft edges blur (shadows); an outline
  // width keeps only a band inside the edge. Gradients come as vertex colours.
  vec2 q = abs(vLocal) - vShape.xy + vec2(vShape.z);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
  float band = vTex.z;
  d = mix(d, abs(d + band * 0.5) - band * 0.5, step(0.001, band));
  float a = vColor.a * clamp(0.5 - d / (max(vShape.w, 0.5) * 2.0), 0.0, 1.0);
  fragColor = vec4(vColor.rgb * a, a);  // premultiplied
}
)";

const char* const kUiGlyphFragment = R"(
in vec3 vTex;
in vec4 vColor;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
  float a = vColor.a * texture(uGlyphs, vTex.xy).r;
  fragColor = vec4(vColor.rgb * a, a);
}
)";

const char* const kUiIconFragment = R"(
in vec3 vTex;
in vec4 vColor;
uniform sampler2DArray uSprites;
out vec4 fragColor;
void main() {
  vec4 t = texture(uSprites, vTex);  // premultiplied grey shapes
  fragColor = vec4(vColor.rgb * t.rgb, t.a) * vColor.a;
}
)";

const char* const kUiImageFragment = R"(
in vec3 vTex;
in vec4 vColor;
uniform sampler2D uImage;
out vec4 fragColor;
void main() {
  vec4 t = texture(uImage, vTex.xy) * vColor;
  fragColor = vec4(t.rgb * t.a, t.a);
}
)";

}  // namespace patrol::shaders
