#pragma once
// Procedural UI sprites by name, drawn from primitives. Three are shapes the UI shader
// draws exactly at any size:
//   "rounded"   a rounded rectangle (corner radius: Image::cornerRadius, else 24)
//   "circle"    a circle or pill filling the rectangle
//   "gradient"  a rounded rectangle shading from the colour at the top to a darker bottom
// The rest are icons rasterised once into a texture array (white and greys, so
// Image::color tints them):
//   "padlock", "coin", "tick", "cross", "star", "arrow-left", "arrow-right", "arrow-up",
//   "arrow-down", "play", "pause", "home", "restart", "gear", "sound", "sound-off", "music",
//   "music-off", "video", "share", "trophy", "glow"
#include <cstdint>
#include <string>
#include <vector>

namespace patrol {

enum class SpriteKind { Unknown, Rounded, Circle, Gradient, Icon };

struct SpriteInfo {
  SpriteKind kind = SpriteKind::Unknown;
  int layer = -1;  // icons: layer of the sprite texture array
};

SpriteInfo findSprite(const std::string& name);
const std::vector<std::string>& spriteNames();
int iconCount();
// RGBA pixels (straight alpha) of icon `layer`, size x size.
std::vector<std::uint8_t> rasterizeIcon(int layer, int size);

}  // namespace patrol
