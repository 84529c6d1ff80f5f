#pragma once
// The developer inspector (F1 shows and hides it, F2 turns the page): a text overlay of the
// scene's active objects with their components, the fields of every component, the settings
// store and the cross-scene statics, with the renderer's figures. Desktop only.
#include <string>
#include <vector>

namespace patrol {

class Engine;
struct RenderStats;

class Inspector {
 public:
  void toggle() { shown_ = !shown_; }
  void nextPage() { page_ = (page_ + 1) % 3; }
  bool shown() const { return shown_; }
  // The overlay's lines this frame (none while hidden).
  std::vector<std::string> lines(Engine& engine, const RenderStats& stats) const;

 private:
  bool shown_ = false;
  int page_ = 0;
};

}  // namespace patrol
