#pragma once
// A 64-bit digest of everything a frame draws: the 3D draw lists, the UI's draw list, the
// pictures of playing videos and the size of the screen. Two frames with the same digest put
// the same pixels on screen, so a window whose picture has not changed need not draw it again
// (the idle main menu changes only when the police car's light bar flashes).
#include <cstdint>

namespace patrol {

class Engine;
struct FrameDrawList;
class UiDrawList;

std::uint64_t frameSignature(const FrameDrawList& scene, const UiDrawList& ui, Engine& engine, int width, int height);

}  // namespace patrol
