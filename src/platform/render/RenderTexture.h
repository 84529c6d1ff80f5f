#pragma once
// An off-screen colour target the renderer can draw a view into (mirror reflections) and
// that materials can sample by property name ("_ReflectionTex"). The object is plain data;
// the renderer creates its GL storage on first use and frees it when the texture goes away.
// In a headless run nothing is ever drawn into it.
#include <cstdint>
#include <memory>

namespace patrol {

class RenderTexture {
 public:
  RenderTexture(int width, int height) : width_(width), height_(height), id_(nextId()) {}
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint64_t id() const { return id_; }
  // Times something was drawn into it (the renderer counts).
  std::uint64_t renderCount = 0;

  // Called with the id of every texture that dies, so the renderer frees its storage.
  static inline void (*onRelease)(std::uint64_t id) = nullptr;

 private:
  static std::uint64_t nextId();
  int width_, height_;
  std::uint64_t id_;
};

}  // namespace patrol
