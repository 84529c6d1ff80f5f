#include "platform/render/Shaders.h"

namespace patrol::shaders {

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aExtra;  // texture layer / 255, unlit, reflectivity, spare
uniform mat4 uViewProj;
uniform vec3 uSunDir;      // direction the light travels
uniform vec3 uSunColor;    // colour times intensity (0 when lights are off)
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vAlbedo;
out vec3 vLight;
out vec2 vUv;
out float vLayer;
out float vReflect;
invariant gl_Position;
void main() {
  vWorld = aPos;
  vNormal = aNormal;
  vAlbedo = aColor;
  vUv = aUv;
  float layer = floor(aExtra.x * 255.0 + 0.5);
  vLayer = layer > 254.0 ? -1.0 : layer;
  vReflect = aExtra.z;
  vec3 n = normalize(aNormal);
  float ndl = max(dot(n, -uSunDir), 0.0);
  vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
  vLight = aExtra.y > 0.5 ? vec3(1.0) : amb + uSunColor * ndl;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vAlbedo;
in vec3 vLight;
in vec2 vUv;
in float vLayer;
in float vReflect;
uniform sampler2DArray uTextures;
uniform samplerCube uProbe;
uniform sampler2D uReflectionTex;
uniform int uMirror;          // 1: this draw samples _ReflectionTex in screen space
uniform vec2 uViewport;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;            // start, end (metres)
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz, range
uniform vec3 uPointColor[8];
uniform float uProbeIntensity;
out vec4 fragColor;
void main() {
  vec4 albedo = vAlbedo;
  if (vLayer >= 0.0) albedo *= texture(uTextures, vec3(vUv, vLayer));
  vec3 light = vLight;
  vec3 n = normalize(vNormal);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * att * att * max(dot(n, d / max(dist, 0.001)), 0.0);
  }
  vec3 color = albedo.rgb * light;
  vec3 view = normalize(vWorld - uEye);
  if (uMirror == 1) {
    vec3 refl = texture(uReflectionTex, gl_FragCoord.xy / uViewport).rgb;
    color = mix(color, refl, vReflect);
  } else if (vReflect > 0.0) {
    float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(-view, n), 0.0), 3.0);
    vec3 env = texture(uProbe, reflect(view, n)).rgb * uProbeIntensity;
    color = mix(color, env, clamp(vReflect * fresnel, 0.0, 1.0));
  }
  float f = clamp((length(vWorld - uEye) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  color = mix(color, uFogColor, f);
  fragColor = vec4(color, albedo.a);
}
)";

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
invariant gl_Position;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
)";

const char* const kSkyVertex = R"(
uniform mat4 uRays;  // screen position (x, y, 1) to the world direction of its ray
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vDir = (uRays * vec4(p, 1.0, 0.0)).xyz;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;
uniform vec2 uSunSize;
uniform float uStars;
uniform float uClouds;
uniform vec3 uCloudColor;
uniform sampler2D uNoise;  // tiling value noise, 16 cells a repeat
out vec4 fragColor;
// A well-mixed integer hash of a lattice cell (simple float hashes show lines of stars).
float hash(vec3 p) {
  uvec3 v = uvec3(ivec3(floor(p)) + 4096);
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  return float(v.x >> 8u) / 16777215.0;
}
void main() {
  vec3 d = normalize(vDir);
  float h = d.y;
  vec3 c = h > 0.0 ? mix(uHorizon, uTop, pow(clamp(h, 0.0, 1.0), 0.55)) : mix(uHorizon, uBottom, pow(clamp(-h * 3.0, 0.0, 1.0), 0.6));
  float sd = max(dot(d, uSunDir), 0.0);
  // uSunSize holds the cosines of the disc's edge and of its solid core.
  c += uSunColor * (smoothstep(uSunSize.x, uSunSize.y, sd) + 0.35 * pow(sd, 24.0) + 0.12 * pow(sd, 4.0));
  if (uStars > 0.0 && h > 0.0) {
    vec3 cell = floor(d * 180.0);
    float s = hash(cell);
    float tw = step(1.0 - 0.02 * uStars, s);
    c += vec3(tw * smoothstep(0.0, 0.25, h) * (0.5 + 0.5 * hash(cell + 3.0)));
  }
  if (uClouds > 0.0 && h > 0.02) {
    vec2 uv = d.xz / (h + 0.12) * 0.4;
    float n = texture(uNoise, uv).r * 0.62 + texture(uNoise, uv * 2.3 + 0.31).r * 0.38;
    float cover = smoothstep(1.0 - uClouds, 1.0 - uClouds + 0.35, n) * smoothstep(0.02, 0.25, h);
    c = mix(c, uCloudColor, cover * 0.85);
  }
  fragColor = vec4(c, 1.0);
}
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
layout(location = 3) in vec4 aTex;     // u, v, layer, mode
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aColor2;  // gradient bottom colour / outline
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vShape;
out vec4 vTex;
out vec4 vColor;
out vec4 vColor2;
void main() {
  vLocal = aLocal;
  vShape = aShape;
  vTex = aTex;
  vColor = aColor;
  vColor2 = aColor2;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 vLocal;
in vec4 vShape;
in vec4 vTex;
in vec4 vColor;
in vec4 vColor2;
uniform sampler2DArray uSprites;
uniform sampler2D uGlyphs;
uniform sampler2D uImage;
out vec4 fragColor;
float roundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  float mode = vTex.w;
  vec4 c = vColor;
  if (mode < 0.5) {            // rounded rectangle (soft edge = blur for shadows)
    float d = roundedBox(vLocal, vShape.xy, vShape.z);
    float soft = max(vShape.w, 0.5);
    c.a *= clamp(0.5 - d / (soft * 2.0), 0.0, 1.0);
  } else if (mode < 1.5) {     // sprite
    vec4 t = texture(uSprites, vec3(vTex.xy, vTex.z));  // premultiplied
    c.rgb *= t.rgb / max(t.a, 0.0001);
    c.a *= t.a;
  } else if (mode < 2.5) {     // glyph coverage
    c.a *= texture(uGlyphs, vTex.xy).r;
  } else if (mode < 3.5) {     // external image (video, render texture)
    c *= texture(uImage, vTex.xy);
  } else if (mode < 4.5) {     // vertical gradient inside a rounded rectangle
    float d = roundedBox(vLocal, vShape.xy, vShape.z);
    float t = clamp(vLocal.y / max(vShape.y * 2.0, 1.0) + 0.5, 0.0, 1.0);
    c = mix(vColor, vColor2, t);
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  } else {                     // outline: a band of width vShape.w inside the edge
    float d = roundedBox(vLocal, vShape.xy, vShape.z);
    float band = abs(d + vShape.w * 0.5) - vShape.w * 0.5;
    c.a *= clamp(0.5 - band, 0.0, 1.0);
  }
  fragColor = vec4(c.rgb * c.a, c.a);  // premultiplied
}
)";

}  // namespace patrol::shaders
