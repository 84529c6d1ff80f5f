// Touch driving controls: the buttons and the input stage that reads them.
#include "platform/vehicle/TouchDrivingControls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleSettings.h"

namespace patrol {

namespace {

std::vector<Ref<TouchDrivingControls>>& live() {
  static std::vector<Ref<TouchDrivingControls>> v;
  return v;
}

// Runs after the device layers' pollInput (it is added to the engine later), so the buttons'
// pressed flags of this frame are seen before the fixed steps read the axes.
class TouchInputStage : public EngineSystem {
 public:
  void pollInput(Input& in) override {
    auto list = live();
    for (auto& r : list)
      if (TouchDrivingControls* c = r.get()) c->feed(in);
  }
};

const Vec4 kPanel{0.05f, 0.09f, 0.2f, 0.55f};
const Vec4 kTouchAccent{0.12f, 0.42f, 0.95f, 0.7f};
const Vec4 kBoost{0.95f, 0.62f, 0.1f, 0.7f};
const Vec4 kBoostLit{1.f, 0.84f, 0.3f, 1.f};  // while the car boosts

}  // namespace

void TouchDrivingControls::awake() { build(); }

void TouchDrivingControls::onEnable() {
  calibrated_ = false;  // the next reading is how the phone is held at the start
  tiltNow_ = 0.f;
  std::erase_if(live(), [&](const Ref<TouchDrivingControls>& r) { return !r || r.get() == this; });
  live().push_back(Ref<TouchDrivingControls>(this));
}

void TouchDrivingControls::onDisable() {
  std::erase_if(live(), [&](const Ref<TouchDrivingControls>& r) { return !r || r.get() == this; });
  if (Engine* e = Engine::current()) release(e->input());
}

void TouchDrivingControls::build() {
  GameObject* parent = canvas.get() ? canvas.get() : gameObject();
  Engine& e = Engine::get();
  GameObject* root = e.createObject("DrivingControls", parent);
  auto* rt = root->addComponent<RectTransform>();
  rt->anchorMin = Vec2(0.f, 0.f);
  rt->anchorMax = Vec2(1.f, 1.f);
  rt->sizeDelta = Vec2(0.f, 0.f);
  root_.reset(root);

  // anchor (0 left / 1 right, bottom), position from that corner, size: reference pixels.
  auto button = [&](const char* name, const char* label, float ax, Vec2 pos, Vec2 size, const Vec4& colour, int fontSize) {
    GameObject* o = e.createObject(name, root);
    auto* r = o->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(ax, 0.f);
    r->anchoredPosition = Vec2(ax == 0.f ? pos.x : -pos.x, pos.y);
    r->sizeDelta = size;
    auto* img = o->addComponent<Image>();
    img->color = colour;
    img->cornerRadius = 36.f;
    img->raycastTarget = true;
    auto* b = o->addComponent<Button>();
    GameObject* t = e.createObject("Label", o);
    auto* tr = t->addComponent<RectTransform>();
    tr->anchorMin = Vec2(0.f, 0.f);
    tr->anchorMax = Vec2(1.f, 1.f);
    tr->sizeDelta = Vec2(0.f, 0.f);
    auto* text = t->addComponent<Text>();
    text->text = label;
    text->fontSize = fontSize;
    return b;
  };
  left_.reset(button("SteerLeft", "\u25C0", 0.f, Vec2(48, 48), Vec2(230, 230), kPanel, 96));
  right_.reset(button("SteerRight", "\u25B6", 0.f, Vec2(302, 48), Vec2(230, 230), kPanel, 96));
  gas_.reset(button("Accelerate", "GAS", 1.f, Vec2(48, 48), Vec2(230, 280), kTouchAccent, 48));
  brake_.reset(button("Brake", "BRAKE", 1.f, Vec2(302, 48), Vec2(210, 210), kPanel, 40));
  boost_.reset(button("Boost", "BOOST", 1.f, Vec2(48, 352), Vec2(230, 130), kBoost, 40));
  Button* a = button("AutoAccelerate", "AUTO", 1.f, Vec2(302, 282), Vec2(210, 110), kPanel, 36);
  UiBinding bind;
  bind.target.reset(gameObject());
  bind.targetPath = gameObject()->path();
  bind.type = "TouchDrivingControls";
  bind.operation = "ToggleAutoAccelerate";
  a->onClick.push_back(bind);
  auto_.reset(a);
  if (GameObject* l = a->gameObject()->findChild("Label")) autoLabel_.reset(l->getComponent<Text>());
}

bool TouchDrivingControls::autoAccelerate() const {
  const std::string& key = vehicleSettings().autoAccelerateKey;
  return !key.empty() && Engine::get().store().getInt(key) == 1;
}

void TouchDrivingControls::ToggleAutoAccelerate() {
  const std::string& key = vehicleSettings().autoAccelerateKey;
  if (!key.empty()) Engine::get().store().setInt(key, autoAccelerate() ? 0 : 1);
}

bool TouchDrivingControls::tiltSteering() const {
  const std::string& key = vehicleSettings().tiltKey;
  return !key.empty() && Engine::get().store().getInt(key) == 1;
}

float tiltSteer(float wheelDegrees, float neutralDegrees, int sensitivity) {
  const float lock = kTiltFullLockDegrees[std::clamp(sensitivity, 1, 5) - 1];
  const float d = wheelDegrees - neutralDegrees;
  const float past = std::abs(d) - kTiltNeutralZoneDegrees;
  if (past <= 0.f) return 0.f;
  return std::copysign(std::min(1.f, past / (lock - kTiltNeutralZoneDegrees)), d);
}

float TouchDrivingControls::tiltFor(const Input& in, bool otherSteers) {
  tiltNow_ = 0.f;
  if (!in.tilt().present || !tiltSteering()) return 0.f;
  const float wheel = tiltWheelDegrees(in.tilt());
  if (!calibrated_) {
    neutral_ = wheel;
    calibrated_ = true;
  }
  if (otherSteers) return 0.f;
  const std::string& key = vehicleSettings().tiltSensitivityKey;
  const int sensitivity = key.empty() ? 0 : Engine::get().store().getInt(key);
  tiltNow_ = tiltSteer(wheel, neutral_, sensitivity == 0 ? 3 : sensitivity);
  return tiltNow_;
}

void TouchDrivingControls::update() {
  if (Text* t = autoLabel_.get()) t->text = autoAccelerate() ? "AUTO ON" : "AUTO";
  if (Button* a = auto_.get())
    if (auto* img = a->gameObject()->getComponent<Image>()) img->color = autoAccelerate() ? kTouchAccent : kPanel;
  // The boost button lights up (full colour, a white rim) for as long as the car boosts,
  // whichever device asked for the boost.
  const VehicleController* v = VehicleController::current();
  const bool lit = v && v->boosting();
  if (Button* b = boost_.get())
    if (auto* img = b->gameObject()->getComponent<Image>()) {
      img->color = lit ? kBoostLit : kBoost;
      img->outline = lit ? 8.f : 0.f;
      img->outlineColor = Vec4(1.f, 1.f, 1.f, 0.9f);
    }
}

void TouchDrivingControls::release(Input& in) {
  if (fedH_) in.setDeviceAxis("Horizontal", 0.f);
  if (fedV_) in.setDeviceAxis("Vertical", 0.f);
  if (fedBoost_) in.setDeviceAxis("Boost", 0.f);
  fedH_ = fedV_ = fedBoost_ = false;
}

void TouchDrivingControls::feed(Input& in) {
  GameObject* root = root_.get();
  if (!root || !isActiveAndEnabled()) return;
  if (!root->activeSelf()) root->setActive(true);
  // A gamepad hides the steering, pedals and boost; the AUTO switch stays while it is on, since
  // auto-accelerate then drives the car for the gamepad too.
  const bool pads = !(hideWithGamepad && in.lastDevice() == InputDevice::Gamepad);
  for (const Ref<Button>* b : {&left_, &right_, &gas_, &brake_, &boost_})
    if (b->get() && b->get()->gameObject()->activeSelf() != pads) b->get()->gameObject()->setActive(pads);
  if (Button* a = auto_.get(); a && a->gameObject()->activeSelf() != (pads || autoAccelerate())) a->gameObject()->setActive(pads || autoAccelerate());

  auto held = [&](const Ref<Button>& b) { return pads && b.get() && b->pressed && b->interactable; };
  const bool l = held(left_), r = held(right_), g = held(gas_), br = held(brake_), bo = held(boost_);
  // The devices' own Horizontal is the gamepad stick's unless it is still what these controls
  // wrote last; the stick, a bound key, the driver's held axis or a gamepad in use steer
  // instead of the tilt.
  const float stick = fedH_ && in.deviceAxis("Horizontal") == fedHValue_ ? 0.f : in.deviceAxis("Horizontal");
  const bool otherSteers = in.keyAxis("Horizontal") != 0.f || stick != 0.f || in.heldAxes().count("Horizontal") > 0 ||
                           in.lastDevice() == InputDevice::Gamepad;
  const float tilt = tiltFor(in, l || r || otherSteers);
  if (l || r || tilt != 0.f) {
    fedHValue_ = l || r ? (r ? 1.f : 0.f) - (l ? 1.f : 0.f) : tilt;
    in.setDeviceAxis("Horizontal", fedHValue_);
    fedH_ = true;
  } else if (fedH_) {
    // Left as it is when a gamepad stick has written its own value since.
    if (in.deviceAxis("Horizontal") == fedHValue_) in.setDeviceAxis("Horizontal", 0.f);
    fedH_ = false;
  }
  // Auto-accelerate drives on whatever the device (AUTO may be switched with the mouse and the
  // car then driven with the keys), until the player brakes or reverses: the brake pedal, the
  // brake key, the keys bound to reverse, or the gamepad's left trigger. The devices' own
  // Vertical is the gamepad's unless it is still what these controls wrote last.
  const float pad = fedV_ && in.deviceAxis("Vertical") == fedVValue_ ? 0.f : in.deviceAxis("Vertical");
  const bool slowing = br || in.getAction("Brake") || in.keyAxis("Vertical") < 0.f || pad < -0.05f;
  const bool autoGas = autoAccelerate() && !slowing;
  if (g || br || autoGas) {
    fedVValue_ = br ? -1.f : 1.f;
    in.setDeviceAxis("Vertical", fedVValue_);
    fedV_ = true;
  } else if (fedV_) {
    in.setDeviceAxis("Vertical", 0.f);
    fedV_ = false;
  }
  if (bo) {
    in.setDeviceAxis("Boost", 1.f);
    fedBoost_ = true;
  } else if (fedBoost_) {
    in.setDeviceAxis("Boost", 0.f);
    fedBoost_ = false;
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(TouchDrivingControls) {
  t.field("canvas", &TouchDrivingControls::canvas);
  t.field("hideWithGamepad", &TouchDrivingControls::hideWithGamepad);
  t.op("ToggleAutoAccelerate", &TouchDrivingControls::ToggleAutoAccelerate);
}

PATROL_HOST_INIT(vehicleInput) {
  Plugin p;
  p.name = "vehicle-input";
  auto stage = std::make_shared<TouchInputStage>();
  p.start = [stage](Engine& e, const HostOptions&) { e.addSystem(stage.get()); };
  p.stop = [stage](Engine& e) { e.removeSystem(stage.get()); };
  Host::get().addPlugin(std::move(p));
  // The orientation sensor's last reading and what tilt steering makes of it.
  Host::get().addDumpMember("tilt", []() -> nlohmann::json {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    const DeviceTilt& t = e->input().tilt();
    nlohmann::json j = {{"present", t.present}, {"beta", t.beta}, {"gamma", t.gamma}, {"screen", t.screenAngle},
                        {"wheel", tiltWheelDegrees(t)}};
    for (auto& r : live())
      if (TouchDrivingControls* c = r.get()) {
        j["on"] = c->tiltSteering();
        j["calibrated"] = c->tiltCalibrated();
        j["neutral"] = c->tiltNeutral();
        j["steer"] = c->tiltSteerNow();
        break;
      }
    return j;
  });
}
