/*
 * Loads, checks and runs the handlers behind buttons and toggles, and registers the fields and
 * operations of the UI components. A binding is checked against the registry as it loads, and its
 * object paths are resolved in a deferred step. Later click() or toggle() passes it to
 * invokeBinding(), which finds the component on the target and calls the operation. The one piece
 * of shared state here is the hook that swaps a label's text for drawing.
 */
#include "platform/ui/Ui.h"

#include <cmath>
#include <cstdint>

#include "platform/content/FieldTraits.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

namespace {
TextShownFn g_textShown = nullptr;
}

void setTextShown(TextShownFn fn) { g_textShown = fn; }
// Without a hook the result is a view of the caller's own text, so it lives only as long as that
// text does.
std::string_view textShown(std::string_view text) { return g_textShown ? g_textShown(text) : text; }
bool textTranslated() { return g_textShown != nullptr; }

void FieldTraits<UiBinding>::load(const json& j, LoadContext& ctx, UiBinding& out) {
  if (!j.is_object()) ctx.fail("expected {\"target\": path, \"call\": \"Type.operation\", \"arg\": ...}");
  if (!j.contains("call") || !j["call"].is_string()) ctx.fail("binding needs \"call\": \"Type.operation\"");
  const std::string call = j["call"].get<std::string>();
  const auto dot = call.find('.');
  if (dot == std::string::npos) ctx.fail("\"call\" must be \"Type.operation\", got '" + call + "'");
  out.type = call.substr(0, dot);
  out.operation = call.substr(dot + 1);
  // The code from here on relies on ctx.fail() not returning: t and op are used straight after
  // their null tests.
  const TypeInfo* t = Registry::get().find(out.type);
  if (!t) ctx.fail("unknown component type '" + out.type + "'");
  const OperationInfo* op = t->findOperation(out.operation);
  if (!op) ctx.fail("component type '" + out.type + "' has no operation '" + out.operation + "'");
  out.arg = OpArg{};
  out.arg.kind = op->arg;
  const json arg = j.contains("arg") ? j["arg"] : json();
  switch (op->arg) {
    case ArgKind::None:
      if (!arg.is_null()) ctx.fail("operation '" + call + "' takes no argument");
      break;
    case ArgKind::Int:
      // The unsigned test comes first because a huge value would wrap when read as long long:
      // 18446744073709551615 would turn into -1 and pass the range test.
      if (!arg.is_number_integer() || (arg.is_number_unsigned() && arg.get<unsigned long long>() > INT32_MAX) ||
          arg.get<long long>() < INT32_MIN || arg.get<long long>() > INT32_MAX)
        ctx.fail("operation '" + call + "' needs an integer \"arg\" from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX));
      out.arg.i = static_cast<int>(arg.get<long long>());
      break;
    case ArgKind::String:
      if (!arg.is_string()) ctx.fail("operation '" + call + "' needs a string \"arg\"");
      out.arg.s = arg.get<std::string>();
      break;
    case ArgKind::Object:
      if (!arg.is_null() && !arg.is_string()) ctx.fail("operation '" + call + "' needs an object path \"arg\"");
      out.argPath = arg.is_string() ? arg.get<std::string>() : std::string();
      break;
  }
  if (!j.contains("target") || !j["target"].is_string()) ctx.fail("binding needs \"target\": object path");
  out.targetPath = j["target"].get<std::string>();
  UiBinding* b = &out;
  const std::string type = out.type;
  // The lambda keeps the address of out, so the binding must not move before the deferred step has
  // run. A wrong path or a missing component type is reported there rather than at the first
  // click.
  ctx.defer([b, type](LoadLocation& c) {
    GameObject* o = c.resolvePath(b->targetPath);
    if (!o) c.fail("binding target '" + b->targetPath + "' does not exist");
    bool has = false;
    for (auto& comp : o->components())
      if (comp->typeName() == type) has = true;
    if (!has) c.fail("binding target '" + b->targetPath + "' has no " + type);
    b->target.reset(o);
    if (!b->argPath.empty()) {
      GameObject* a = c.resolvePath(b->argPath);
      if (!a) c.fail("binding argument '" + b->argPath + "' does not exist");
      b->arg.obj = a;
    }
  });
}

json FieldTraits<UiBinding>::dump(const UiBinding& b) {
  json j = {{"target", b.targetPath}, {"call", b.type + "." + b.operation}};
  if (b.arg.kind == ArgKind::Int) j["arg"] = b.arg.i;
  if (b.arg.kind == ArgKind::String) j["arg"] = b.arg.s;
  return j;
}

void invokeBinding(const UiBinding& b, GameObject* self) {
  GameObject* target = b.target.get();
  if (!target) return;
  // Calls the first live component of the named type and then stops, so the component list is not
  // walked any further after a handler that may have changed it. Exceptions derived from
  // std::exception are logged and go no further.
  for (auto& comp : target->components()) {
    if (!comp->isAlive() || comp->typeName() != b.type) continue;
    const OperationInfo* op = comp->typeInfo()->findOperation(b.operation);
    if (!op) return;
    OpArg arg = b.arg;
    if (arg.kind == ArgKind::Object && !arg.obj) arg.obj = self;
    try {
      callOperation(*comp, *op, arg);
    } catch (const std::exception& e) {
      Engine::get().log().exception(e.what(), b.type + "." + b.operation);
    }
    return;
  }
}

bool Button::click() {
  if (!isAlive() || !gameObject() || !gameObject()->activeInHierarchy() || !interactable) return false;
  // Copy: a handler may load a scene or change the bindings.
  const auto bindings = onClick;
  GameObject* self = gameObject();
  for (auto& b : bindings) invokeBinding(b, self);
  return true;
}

void Slider::setValue(float v) {
  // Round before clamping, so that rounding cannot push the value past a bound: with whole numbers
  // from 0 to 10, 2.5 gives 3, and 12.6 becomes 13, then 10.
  if (wholeNumbers) v = std::round(v);
  value = v < minValue ? minValue : (v > maxValue ? maxValue : v);
}

bool Toggle::toggle() {
  if (!gameObject() || !gameObject()->activeInHierarchy()) return false;
  // Flip before the handlers run, so that they read the new state.
  isOn = !isOn;
  const auto bindings = onValueChanged;
  for (auto& b : bindings) invokeBinding(b, gameObject());
  return true;
}

// Playing the current state again restarts its time and still raises playCount, so a repeat can be
// told from no change. The name is not checked against states.
void Animator::Play(const std::string& name) {
  state = name;
  stateTime = 0.f;
  ++playCount;
}

float Animator::Engine_dt() { return Engine::get().time().deltaTime; }

PATROL_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
}
PATROL_COMPONENT(Canvas) {
  t.field("referenceWidth", &Canvas::referenceWidth);
  t.field("referenceHeight", &Canvas::referenceHeight);
  t.field("sortOrder", &Canvas::sortOrder);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}
// displayedFill is not registered: it is drawing state that follows fillAmount.
PATROL_COMPONENT(Image) {
  t.field("color", &Image::color);
  t.field("sprite", &Image::sprite);
  t.field("fillAmount", &Image::fillAmount);
  t.field("fillMethod", &Image::fillMethod);
  t.field("cornerRadius", &Image::cornerRadius);
  t.field("raycastTarget", &Image::raycastTarget);
  t.field("segments", &Image::segments);
  t.field("segmentGap", &Image::segmentGap);
  t.field("outline", &Image::outline);
  t.field("outlineColor", &Image::outlineColor);
  t.field("shadow", &Image::shadow);
  t.field("preserveAspect", &Image::preserveAspect);
}
// Column and row are found separately and combined in the enum's order: "lower right" gives 2 * 3
// + 2 = 8, LowerRight. Matching is case-sensitive, and a missing word means the middle.
TextAlign parseTextAlign(std::string_view s) {
  const auto has = [&](std::string_view w) { return s.find(w) != std::string_view::npos; };
  const int col = has("left") ? 0 : has("right") ? 2 : 1;
  const int row = (has("upper") || has("top")) ? 0 : (has("lower") || has("bottom")) ? 2 : 1;
  return static_cast<TextAlign>(row * 3 + col);
}

PATROL_COMPONENT(Text) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  t.field("color", &Text::color);
  t.field("alignment", &Text::alignment);
  t.field("bold", &Text::bold);
  t.field("shadow", &Text::shadow);
}
PATROL_COMPONENT(Button) {
  t.field("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
  t.field("navigable", &Button::navigable);
}
PATROL_COMPONENT(Slider) {
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  t.field("value", &Slider::value);
  t.field("wholeNumbers", &Slider::wholeNumbers);
}
PATROL_COMPONENT(Toggle) {
  t.field("isOn", &Toggle::isOn);
  t.field("onValueChanged", &Toggle::onValueChanged);
  t.field("graphic", &Toggle::graphic);
}
PATROL_COMPONENT(Animator) {
  t.field("states", &Animator::states);
  t.field("state", &Animator::state);
  t.field("playCount", &Animator::playCount);
  // Registering Play as an operation lets a binding name it as "Animator.Play".
  t.op("Play", &Animator::Play);
}

}  // namespace patrol
