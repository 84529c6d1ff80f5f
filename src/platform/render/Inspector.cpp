/*
 * Turns the live state of the engine into the text lines of a debug overlay, or into none while it
 * is hidden. Two header lines come first, then the body of the chosen page: a tree of active
 * objects, one line of field values per component, or the settings followed by the statics.
 * Nothing is cached, so every call walks the engine afresh and shows its values at that moment.
 * The finished list is cut to a fixed number of lines.
 */
#include "platform/render/Inspector.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/render/Renderer.h"
#include "platform/engine/SettingsStore.h"

namespace patrol {

namespace {
// Counts the two header lines as well, so a page has room for 58 lines of its own.
constexpr size_t kMaxLines = 60;
}

std::vector<std::string> Inspector::lines(Engine& engine, const RenderStats& stats) const {
  if (!shown_) return {};
  std::vector<std::string> out;
  static const char* const pages[] = {"objects", "fields", "store and statics"};
  out.push_back("Inspector: " + std::string(pages[page_]) + "   (F2 next page, F1 close)");
  out.push_back("scene " + engine.activeSceneName() + "   frame " + std::to_string(engine.time().frameCount) + "   time scale " +
                std::to_string(engine.time().timeScale).substr(0, 4) + "   draws " + std::to_string(stats.drawCalls) + "   triangles " +
                std::to_string(stats.triangles) + "   render " + std::to_string(stats.cpuMs).substr(0, 5) + " ms");
  if (page_ == 0) {
    // Depth first, parent before children. The lambda receives itself as `self` because it cannot
    // name itself. An inactive object ends its branch, so nothing below it is listed.
    auto walk = [&](auto& self, GameObject* o, int depth) -> void {
      if (out.size() >= kMaxLines || !o->activeInHierarchy()) return;
      std::string line(static_cast<size_t>(depth) * 2, ' ');
      line += o->name();
      std::string comps;
      for (auto& c : o->components())
        if (c->isAlive() && !c->typeName().empty()) comps += (comps.empty() ? "" : ", ") + c->typeName();
      if (!comps.empty()) line += "  [" + comps + "]";
      out.push_back(line);
      for (size_t i = 0; i < o->children().size(); ++i) self(self, o->children()[i].get(), depth + 1);
    };
    if (Scene* s = engine.activeScene())
      for (size_t i = 0; i < s->roots().size(); ++i) walk(walk, s->roots()[i].get(), 0);
    for (size_t i = 0; i < engine.survivors().size(); ++i) walk(walk, engine.survivors()[i].get(), 0);
  } else if (page_ == 1) {
    for (Component* c : engine.allComponents()) {
      const TypeInfo* ti = c->typeInfo();
      if (!ti || !c->gameObject() || !c->gameObject()->activeInHierarchy() || ti->fields.empty()) continue;
      std::string line = c->gameObject()->name() + "." + ti->name + ":";
      for (auto& f : ti->fields) {
        std::string v = f.dump(*c).dump();
        // A longer value keeps 21 characters plus the dots, 24 in all.
        if (v.size() > 24) v = v.substr(0, 21) + "...";
        line += " " + f.name + "=" + v;
        // Tested after appending, so the last field may run past 150.
        if (line.size() > 150) break;
      }
      out.push_back(line);
      if (out.size() >= kMaxLines) break;
    }
  } else {
    std::string line;
    for (auto& [k, v] : engine.store().all()) {
      line += k + "=" + std::to_string(v) + "  ";
      if (line.size() > 110) {
        out.push_back(line);
        line.clear();
      }
    }
    if (!line.empty()) out.push_back(line);
    // The cross-scene statics, as the game hands them to the dump.
    for (const auto& [name, member] : Host::get().dumpMembers()) {
      if (name != "statics") continue;
      for (const auto& [k, v] : member().items()) {
        if (out.size() >= kMaxLines) break;
        out.push_back(k + " = " + v.dump());
      }
    }
  }
  // The settings loop has no limit of its own, so its surplus is dropped here.
  if (out.size() > kMaxLines) out.resize(kMaxLines);
  return out;
}

}  // namespace patrol
