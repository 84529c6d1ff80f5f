#pragma once
// GLSL sources of the renderer, written once for both "#version 330 core" (desktop) and
// "#version 300 es" (phones): the header is chosen when the program is built.
namespace patrol::shaders {

// Lit scene geometry: world-space positions (transformed on the CPU), per-vertex colour,
// texture layer and flags. Lighting per vertex (sun and hemisphere ambient), point lights,
// textures, reflections and fog per fragment.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only: solid geometry is drawn once into the depth buffer first, so the costly lit
// shader then runs once per pixel (llvmpipe shades every fragment that passes the test).
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// The sky gradient, drawn behind everything at the far plane.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Particles and blob shadows: camera-facing quads with a soft shape per vertex.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;
// UI quads in window pixels: rounded rectangles, sprites, glyphs, external images.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace patrol::shaders
