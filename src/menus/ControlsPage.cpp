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

constexpr const char* kPadPrefix = "gamepad ";

// The cast to unsigned char matters: toupper on a negative char is undefined behaviour.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A key's name as its box shows it, short enough for the box.
std::string keyName(const std::string& k) {
  if (k == "left shift") return "L SHIFT";
  if (k == "right shift") return "R SHIFT";
  if (k == "left ctrl") return "L CTRL";
  if (k == "right ctrl") return "R CTRL";
  if (k == "left alt") return "L ALT";
  if (k == "right alt") return "R ALT";
  if (k == "escape") return "ESC";
  if (k == "return") return "ENTER";
  return upper(k);
}

std::string buttonName(const std::string& b) {
  if (b == "leftshoulder") return "LB";
  if (b == "rightshoulder") return "RB";
  if (b == "leftstick") return "L STICK";
  if (b == "rightstick") return "R STICK";
  if (b == "dpup") return "D-PAD UP";
  if (b == "dpdown") return "D-PAD DOWN";
  if (b == "dpleft") return "D-PAD LEFT";
  if (b == "dpright") return "D-PAD RIGHT";
  return upper(b);
}

// Keys as a box lists them: a left and right pair (both shifts) reads as one ("SHIFT").
std::vector<std::string> paired(std::vector<std::string> keys) {
  for (const char* side : {"shift", "ctrl", "alt"}) {
    const std::string l = std::string("left ") + side, r = std::string("right ") + side;
    auto li = std::find(keys.begin(), keys.end(), l);
    if (li == keys.end() || std::find(keys.begin(), keys.end(), r) == keys.end()) continue;
    *li = side;
    std::erase(keys, r);
  }
  return keys;
}

template <class Name>
std::string joined(const std::vector<std::string>& names, Name name, const char* none) {
  std::string out;
  for (const auto& k : names) out += (out.empty() ? "" : " / ") + name(k);
  return out.empty() ? none : out;
}

// An unknown or missing stick gives an empty name, which refresh turns into "-".
std::string stickName(const std::string& stick) {
  if (stick == "leftx" || stick == "lefty") return "LEFT STICK";
  if (stick == "rightx" || stick == "righty") return "RIGHT STICK";
  return "";
}

// The result points into b.axes, so use it before the bindings are changed or replaced. Null means
// that no axis has this name.
const AxisBinding* axis(const InputBindings& b, const std::string& name) {
  for (const auto& a : b.axes)
    if (a.name == name) return &a;
  return nullptr;
}

bool isDirection(const std::string& t) { return !t.empty() && (t.back() == '+' || t.back() == '-'); }

}  // namespace

std::string ControlsPage::target(int row) {
  static const char* const rows[kRows] = {"Horizontal-", "Horizontal+", "Vertical+", "Vertical-", "Boost", "Brake", "Pause", "Respawn"};
  return row >= 0 && row < kRows ? rows[row] : "";
}

void ControlsPage::Show() {
  clickSound();
  capturing = -1;
  capturingPad = false;
  menus::setActive(panel, true);
  refresh();
}

void ControlsPage::Hide() {
  clickSound();
  capturing = -1;
  capturingPad = false;
  menus::setActive(panel, false);
}

void ControlsPage::onDisable() {
  capturing = -1;
  capturingPad = false;
}

bool ControlsPage::takesKeys() const { return capturing >= 0 || endedFrame_ == Engine::get().time().frameCount; }

void ControlsPage::Rebind(int row) { capture(row, false); }

void ControlsPage::RebindPad(int row) {
  if (!isDirection(target(row))) capture(row, true);
}

// A press on the box that already waits (Return or the pad's A on the focused box) is the
// new key itself: update() takes it, the wait goes on until then.
void ControlsPage::capture(int row, bool pad) {
  if (target(row).empty()) return;
  if (capturing == row && capturingPad == pad) return;
  clickSound();
  capturing = row;
  capturingPad = pad;
  captureFrame_ = Engine::get().time().frameCount;
  refresh();
}

void ControlsPage::ResetDefaults() {
  clickSound();
  capturing = -1;
  capturingPad = false;
  Engine& e = Engine::get();
  e.input().setBindings(InputBindings::defaults());
  if (!e.input().bindings().saveToGame()) e.log().error("controls: the default key bindings could not be saved");
  else e.log().info("controls: key bindings reset to the defaults");
  refresh();
}

// Update stage: the keys that went down this frame were read by the input stage before it.
// The frame whose press opened the capture is skipped, so the press that chose the row is not
// taken as the new key. A back key gives up without a change; a key box takes keyboard keys,
// a gamepad box the pad's buttons (the pad's B and BACK are back keys).
void ControlsPage::update() {
  Engine& e = Engine::get();
  if (capturing >= 0 && e.time().frameCount > captureFrame_) {
    Input& in = e.input();
    std::string got;
    if (!in.backDown())
      for (const auto& k : in.keysDown()) {
        const bool fromPad = k.rfind(kPadPrefix, 0) == 0;
        if (fromPad != capturingPad) continue;
        got = fromPad ? k.substr(std::char_traits<char>::length(kPadPrefix)) : k;
        break;
      }
    if (in.backDown() || !got.empty()) {
      const std::string t = target(capturing);
      const bool pad = capturingPad;
      capturing = -1;
      capturingPad = false;
      endedFrame_ = e.time().frameCount;
      InputBindings& b = in.bindings();
      if (!got.empty() && (pad ? b.rebindButton(t, got) : b.rebind(t, got))) {
        const std::string what = t + " is now " + (pad ? "gamepad " : "") + "'" + got + "'";
        if (b.saveToGame()) e.log().info("controls: " + what);
        else if (os::isKept(bindingsFile())) e.log().warning("controls: " + what + "; input.json is saved when it can be written");
        else e.log().error("controls: " + what + " but input.json could not be written");
      }
    }
  }
  refresh();
}

void ControlsPage::refresh() {
  const InputBindings& b = Engine::get().input().bindings();
  auto label = [](const std::vector<Ref<Text>>& labels, int row) -> Text* {
    return static_cast<size_t>(row) < labels.size() ? labels[static_cast<size_t>(row)].get() : nullptr;
  };
  for (int row = 0; row < kRows; ++row) {
    const std::string t = target(row);
    std::string keys, pad;
    // Keys and pad buttons keep the names they are labelled with in every language; a stick,
    // a trigger and the words around them are said in the player's.
    bool padInWords = true;
    if (isDirection(t)) {
      const AxisBinding* a = axis(b, t.substr(0, t.size() - 1));
      const bool positive = t.back() == '+';
      keys = a ? joined(positive ? a->positive : a->negative, keyName, "NONE") : "NONE";
      pad = a ? stickName(a->stick) : "";
      if (a && a->triggers) pad = positive ? "RIGHT TRIGGER" : "LEFT TRIGGER";
      if (pad.empty()) pad = "-";
    } else {
      const ActionBinding* a = b.action(t);
      keys = a ? joined(paired(a->keys), keyName, "NONE") : "NONE";
      pad = a ? joined(a->buttons, buttonName, "NONE") : "NONE";
      padInWords = pad == "NONE";
    }
    if (capturing == row && !capturingPad) keys = "PRESS A KEY";
    if (capturing == row && capturingPad) {
      pad = "PRESS A BUTTON";
      padInWords = true;
    }
    if (Text* k = label(keyLabels, row)) {
      k->text = keys;
      k->translate = keys == "PRESS A KEY" || keys == "NONE";
    }
    if (Text* p = label(padLabels, row)) {
      p->text = pad;
      p->translate = padInWords;
    }
  }
}

void ControlsPage::clickSound() {
  if (menus::readInt(keys::Sound) == 0) menus::play(click);
}

PATROL_COMPONENT(ControlsPage) {
  t.field("panel", &ControlsPage::panel);
  t.field("keyLabels", &ControlsPage::keyLabels);
  t.field("padLabels", &ControlsPage::padLabels);
  t.field("click", &ControlsPage::click);
  t.field("capturing", &ControlsPage::capturing);
  t.field("capturingPad", &ControlsPage::capturingPad);
  t.op("Show", &ControlsPage::Show);
  t.op("Hide", &ControlsPage::Hide);
  t.op("Rebind", &ControlsPage::Rebind);
  t.op("RebindPad", &ControlsPage::RebindPad);
  t.op("ResetDefaults", &ControlsPage::ResetDefaults);
}

}  // namespace patrol
