// The demonstration scene's controls (--scene Demo): buttons that fill a segmented stat
// bar, cycle the five mode skyboxes, flash the screen and burst confetti; a rain switch; a
// slider for the sun's intensity; a car spinning on its turntable. It shows the UI and the
// renderer reacting to mouse, touch, keyboard and gamepad.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/Ui.h"

namespace patrol {

// Holds a little state (clicks, sky index, bar level) that the button operations change, and
// redraws everything that depends on it in refresh(), which start() also runs once. update() does
// the per-frame work, the turntable and the sun's slider, while lateUpdate() lays the controls out
// again only when the window's orientation changes. Each scene reference is tested before use, so
// an empty one just drops its part. Fields and operations are registered by name at the end.
class DemoPanel : public Component {
 public:
  Ref<Image> bar;
  Ref<Text> label;
  Ref<Text> skyLabel;
  Ref<GameObject> flash;
  Ref<GameObject> rain;
  Ref<Toggle> rainToggle;
  Ref<Slider> lightSlider;
  Ref<Light> sun;
  Ref<GameObject> spin;
  Ref<ParticleSystem> confetti;
  Ref<MeshRenderer> ground;
  int clicks = 0;
  int skyIndex = 0;
  float level = 0.4f;
  float spinSpeed = 24.f;  // degrees a second, game time

 private:
  // laidOut_ forces the first layout: portrait_ starts false, so a landscape window would
  // otherwise look unchanged and be skipped.
  bool portrait_ = false, laidOut_ = false;

 public:

  void start() override { refresh(); }

  // Portrait windows get a portrait canvas (1080 x 1920) and a stacked layout, so the
  // controls keep their size on a phone held upright.
  void lateUpdate() override {
    const Engine& e = Engine::get();
    const bool portrait = e.screenHeight > e.screenWidth;
    if (portrait == portrait_ && laidOut_) return;
    portrait_ = portrait;
    laidOut_ = true;
    if (Camera* cam = Camera::main()) cam->fieldOfView = portrait ? 80.f : 55.f;
    Canvas* canvas = gameObject()->getComponent<Canvas>();
    if (canvas) {
      canvas->referenceWidth = portrait ? 1080.f : 1920.f;
      canvas->referenceHeight = portrait ? 1920.f : 1080.f;
    }
    struct Place {
      const char* path;
      Vec2 landscape, portrait;
    };
    static const Place places[] = {
        {"Cash", {-40, -40}, {-40, -370}},   {"Weather", {-40, -176}, {-40, -506}}, {"Drain", {-486, 48}, {-162, 212}},
        {"Boost", {-162, 48}, {162, 212}},   {"FlashButton", {162, 48}, {-162, 48}}, {"Locked", {486, 48}, {162, 48}},
        {"SkyName", {0, 210}, {0, 376}},
    };
    for (const Place& p : places)
      if (GameObject* o = gameObject()->findChild(p.path))
        if (auto* rt = o->getComponent<RectTransform>()) rt->anchoredPosition = portrait ? p.portrait : p.landscape;
    if (GameObject* cash = gameObject()->findChild("Cash"))
      if (auto* rt = cash->getComponent<RectTransform>()) {
        // Cash changes corner as well as offset, so these values replace the ones the table has
        // just given it: corner (1, 1) in landscape, (0, 1) in portrait.
        rt->anchorMin = rt->anchorMax = rt->pivot = portrait ? Vec2(0, 1) : Vec2(1, 1);
        rt->anchoredPosition = portrait ? Vec2(40, -370) : Vec2(-40, -40);
      }
  }

  void update() override {
    if (GameObject* s = spin.get()) s->rotateLocal(Vec3(0.f, spinSpeed * Engine::get().time().deltaTime, 0.f));
    // Written every frame, so while both references are set the slider overrides any other change
    // to the sun's intensity.
    if (Light* l = sun.get(); l && lightSlider) l->intensity = lightSlider->value;
  }

  void Boost() {
    ++clicks;
    // A full bar starts again at 0.1. The test is against 0.999 because repeated float additions
    // of 0.1 can end just short of 1. From 0.4, six clicks fill the bar and the seventh gives 0.1.
    level = level >= 0.999f ? 0.1f : std::min(1.f, level + 0.1f);
    refresh();
  }
  void Drain() {
    ++clicks;
    level = std::max(0.f, level - 0.1f);
    refresh();
  }
  void NextSky() {
    ++clicks;
    skyIndex = (skyIndex + 1) % 5;
    refresh();
  }
  void PreviousSky() {
    ++clicks;
    // Adding 4 modulo 5 steps back by one without going negative: 0 becomes 4, 3 becomes 2.
    skyIndex = (skyIndex + 4) % 5;
    refresh();
  }
  void Flash() {
    ++clicks;
    if (GameObject* f = flash.get()) {
      f->setActive(true);
      if (auto* a = f->getComponent<Animator>()) a->Play("Flash");
      // hideFlash is registered under this same name below; rename the two together.
      invoke("hideFlash", 0.2f);
    }
    if (ParticleSystem* c = confetti.get()) c->Play();
    refresh();
  }
  void hideFlash() {
    if (GameObject* f = flash.get()) f->setActive(false);
  }
  // A new main texture for the ground, as the gameplay scene does per mode.
  void Retexture(const std::string& texture) {
    if (MeshRenderer* g = ground.get()) g->mainTexture = TextureRef{{texture}};
  }
  void ToggleRain() {
    // Only flips the switch; the rain object itself follows in SetRain(), which reads isOn.
    if (Toggle* t = rainToggle.get()) t->toggle();
  }
  void SetRain() {
    if (GameObject* r = rain.get(); r && rainToggle) r->setActive(rainToggle->isOn);
  }

 private:
  void refresh() {
    static const char* const skies[] = {"sky_day", "sky_evening", "sky_storm", "sky_snow", "sky_night"};
    static const char* const names[] = {"Bright day", "Golden evening", "Storm", "Snow", "Night"};
    // skyIndex picks from both arrays, so it must stay within 0 to 4, as the modulo in NextSky()
    // and PreviousSky() keeps it.
    RenderSettings::skybox = MaterialRef{{skies[skyIndex]}};
    // Street lamps glow at night.
    Engine::get().forEachObject([&](GameObject* o) {
      // Reaches the point lights of all objects the engine visits, so an intensity set elsewhere
      // is lost at the next refresh.
      if (Light* l = o->getComponent<Light>(); l && l->lightType == "point") l->intensity = skyIndex == 4 ? 1.6f : 0.f;
    });
    if (Image* b = bar.get()) b->fillAmount = level;
    // Rounded rather than cut off, so a level stored as 0.6999999 still reads 70%.
    if (Text* t = label.get()) t->text = "Speed " + std::to_string(static_cast<int>(std::lround(level * 100.f))) + "%   Clicks " + std::to_string(clicks);
    if (Text* t = skyLabel.get()) t->text = names[skyIndex];
  }
};

PATROL_COMPONENT(DemoPanel) {
  t.field("bar", &DemoPanel::bar);
  t.field("label", &DemoPanel::label);
  t.field("skyLabel", &DemoPanel::skyLabel);
  t.field("flash", &DemoPanel::flash);
  t.field("rain", &DemoPanel::rain);
  t.field("rainToggle", &DemoPanel::rainToggle);
  t.field("lightSlider", &DemoPanel::lightSlider);
  t.field("sun", &DemoPanel::sun);
  t.field("spin", &DemoPanel::spin);
  t.field("confetti", &DemoPanel::confetti);
  t.field("ground", &DemoPanel::ground);
  t.field("clicks", &DemoPanel::clicks);
  t.field("skyIndex", &DemoPanel::skyIndex);
  t.field("level", &DemoPanel::level);
  t.field("spinSpeed", &DemoPanel::spinSpeed);
  t.op("Boost", &DemoPanel::Boost);
  t.op("Drain", &DemoPanel::Drain);
  t.op("NextSky", &DemoPanel::NextSky);
  t.op("PreviousSky", &DemoPanel::PreviousSky);
  t.op("Flash", &DemoPanel::Flash);
  t.op("hideFlash", &DemoPanel::hideFlash);
  t.op("SetRain", &DemoPanel::SetRain);
  t.op("ToggleRain", &DemoPanel::ToggleRain);
  t.op("Retexture", &DemoPanel::Retexture);
}

}  // namespace patrol
