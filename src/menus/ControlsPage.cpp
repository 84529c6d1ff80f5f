#include "menus/ControlsPage.h"

#include <algorithm>
#include <cctype>

#include "menus/MenuCommon.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/InputBindings.h"
#include "platform/os/DataFile.h"
#include "state/Keys.h"

namespace patrol {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " / ") + upper(k);
  return out.empty() ? "NONE" : out;
}

// What a gamepad button's key does in the game.
std::string meaning(const std::string& key) {
  if (key == "left shift") return "BOOST";
  if (key == "space") return "BRAKE";
  if (key == "escape") return "PAUSE";
  return upper(key);
}

std::string stickName(const std::string& stick) {
  if (stick == "leftx" || stick == "lefty") return "LEFT STICK";
  if (stick == "rightx" || stick == "righty") return "RIGHT STICK";
  return "";
}

const AxisBinding* axis(const InputBindings& b, const std::string& name) {
  for (const auto& a : b.axes)
    if (a.name == name) return &a;
  return nullptr;
}

}  // namespace

std::string ControlsPage::direction(int row) {
  static const char* const rows[] = {"Horizontal-", "Horizontal+", "Vertical+", "Vertical-"};
  return row >= 0 && row < 4 ? rows[row] : "";
}

void ControlsPage::Show() {
  clickSound();
  capturing = -1;
  menus::setActive(panel, true);
  refresh();
}

void ControlsPage::Hide() {
  clickSound();
  capturing = -1;
  menus::setActive(panel, false);
}

void ControlsPage::onDisable() { capturing = -1; }

void ControlsPage::Rebind(int row) {
  if (direction(row).empty()) return;
  clickSound();
  capturing = row;
  captureFrame_ = Engine::get().time().frameCount;
  refresh();
}

void ControlsPage::ResetDefaults() {
  clickSound();
  capturing = -1;
  Engine& e = Engine::get();
  e.input().setBindings(InputBindings::defaults());
  if (!e.input().bindings().saveToGame()) e.log().error("controls: the default key bindings could not be saved");
  else e.log().info("controls: key bindings reset to the defaults");
  refresh();
}

// Update stage: the keys that went down this frame were read by the input stage before it.
// The frame whose press opened the capture is skipped, so the key that chose the row (Return
// on the focused row) is not taken as the new key. Escape gives up without a change.
void ControlsPage::update() {
  if (capturing >= 0) {
    Engine& e = Engine::get();
    if (e.time().frameCount > captureFrame_) {
      const auto& down = e.input().keysDown();
      if (down.count("escape") || down.count("ac back")) {
        capturing = -1;
      } else if (!down.empty()) {
        const std::string key = *down.begin();
        InputBindings& b = e.input().bindings();
        const std::string dir = direction(capturing);
        capturing = -1;
        if (b.rebind(dir, key)) {
          if (b.saveToGame()) e.log().info("controls: " + dir + " is now '" + key + "'");
          else if (os::isKept(bindingsFile())) e.log().warning("controls: " + dir + " is now '" + key + "'; input.json is saved when it can be written");
          else e.log().error("controls: " + dir + " is now '" + key + "' but input.json could not be written");
        }
      }
    }
  }
  refresh();
}

void ControlsPage::refresh() {
  const InputBindings& b = Engine::get().input().bindings();
  for (int row = 0; row < 4; ++row) {
    const std::string dir = direction(row);
    const AxisBinding* a = axis(b, dir.substr(0, dir.size() - 1));
    const bool positive = dir.back() == '+';
    if (static_cast<size_t>(row) < keyLabels.size())
      if (Text* t = keyLabels[static_cast<size_t>(row)].get())
        t->text = capturing == row ? "PRESS A KEY" : a ? joined(positive ? a->positive : a->negative) : "NONE";
    if (static_cast<size_t>(row) < padLabels.size())
      if (Text* t = padLabels[static_cast<size_t>(row)].get()) {
        std::string pad = a ? stickName(a->stick) : "";
        if (a && a->triggers) pad = positive ? "RIGHT TRIGGER" : "LEFT TRIGGER";
        t->text = pad.empty() ? "-" : pad;
      }
  }
  if (Text* t = padButtons.get()) {
    // The buttons grouped by what they do: "A BOOST   X BRAKE   B / BACK / START PAUSE".
    std::vector<std::pair<std::string, std::string>> groups;  // meaning, buttons
    for (const auto& [button, keys] : b.gamepadKeys) {
      if (keys.empty()) continue;
      const std::string what = meaning(keys.front());
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == what; });
      if (it == groups.end()) groups.push_back({what, upper(button)});
      else it->second += " / " + upper(button);
    }
    std::string line;
    for (const auto& [what, buttons] : groups) line += (line.empty() ? "" : "    ") + buttons + " " + what;
    t->text = "GAMEPAD    " + (line.empty() ? std::string("NONE") : line);
  }
}

void ControlsPage::clickSound() {
  if (menus::readInt(keys::Sound) == 0) menus::play(click);
}

PATROL_COMPONENT(ControlsPage) {
  t.field("panel", &ControlsPage::panel);
  t.field("keyLabels", &ControlsPage::keyLabels);
  t.field("padLabels", &ControlsPage::padLabels);
  t.field("padButtons", &ControlsPage::padButtons);
  t.field("click", &ControlsPage::click);
  t.field("capturing", &ControlsPage::capturing);
  t.op("Show", &ControlsPage::Show);
  t.op("Hide", &ControlsPage::Hide);
  t.op("Rebind", &ControlsPage::Rebind);
  t.op("ResetDefaults", &ControlsPage::ResetDefaults);
}

}  // namespace patrol
