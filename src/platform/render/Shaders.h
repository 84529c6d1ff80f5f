#pragma once
// GLSL sources of the renderer, written once for both "#version 330 core" (desktop) and
// "#version 300 es" (phones): the header is chosen when the program is built.
namespace patrol::shaders {

// Lit scene geometry: world-space positions (transformed on the CPU), per-vertex colour,
// texture layer and flags. Lighting per vertex (sun and hemisphere ambient), point lights,
// textures, reflections and fog per fragment; built with "#define UNTEXTURED" for surfaces
// without a texture.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// The sky: a dome of coloured vertices (SkyMesh.h) drawn behind everything, on the far plane.
extern const char* const kSkyDomeVertex;
extern const char* const kSkyDomeFragment;
// Particles and blob shadows: camera-facing quads with a soft shape per vertex.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;
// UI quads in window pixels: rounded rectangles and outlines (shape), text (glyph), icons,
// external images (video): one program each, sharing the vertex shader.
extern const char* const kUiVertex;
extern const char* const kUiShapeFragment;
extern const char* const kUiGlyphFragment;
extern const char* const kUiIconFragment;
extern const char* const kUiImageFragment;

}  // namespace patrol::shaders
