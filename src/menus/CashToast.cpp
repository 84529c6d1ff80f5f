/*
 * Shows changes of the player's cash as a toast that counts up to the amount, holds, then fades.
 * While enabled it listens for cash moves and passes each to Show, which sets the target and
 * restarts the timer; update advances the timer and apply derives number, colour and alpha from
 * it. A negative age means that no toast is up.
 */
#include "menus/CashToast.h"

#include <algorithm>
#include <cmath>

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "state/Keys.h"

namespace patrol {

namespace {

// Widened first because the absolute value of the lowest int does not fit in an int.
std::string signedAmount(int v) { return (v >= 0 ? "+" : "-") + std::to_string(std::abs(static_cast<long long>(v))); }

}  // namespace

void CashToast::onEnable() {
  age = -1.f;
  menus::setActive(toast, false);
  moves_ = cash::listen([this](const cash::Move& m) { Show(m.amount); });
}

void CashToast::onDisable() {
  moves_.reset();
  age = -1.f;
}

void CashToast::Show(int credit) {
  if (credit == 0) return;
  const bool up = age >= 0.f;
  // A move while a toast is up adds to it and counts on from what it shows.
  from_ = up ? shownAmount : 0;
  // If +50 arrives while a +100 toast shows 60, the count runs from 60 to 150, with hold and fade
  // starting over.
  amount = (up ? amount : 0) + credit;
  age = 0.f;
  ++toasts;
  menus::setActive(toast, true);
  if (menus::readInt(keys::Sound) == 0) menus::play(coin);
  apply();
}

void CashToast::update() {
  if (age < 0.f) return;
  age += Engine::get().time().unscaledDeltaTime;
  if (age >= countSeconds + holdSeconds + fadeSeconds) {
    age = -1.f;
    menus::setActive(toast, false);
    return;
  }
  apply();
}

void CashToast::apply() {
  const float t = countSeconds > 0.f ? std::clamp(age / countSeconds, 0.f, 1.f) : 1.f;
  // Fast at first, then slowing: half-way through the count, 75% of the distance is covered.
  const float eased = 1.f - (1.f - t) * (1.f - t);
  shownAmount = from_ + static_cast<int>(std::lround(static_cast<double>(amount - from_) * eased));
  if (Text* l = amountText.get()) {
    l->text = signedAmount(shownAmount);
    l->color = amount >= 0 ? Vec4(1.f, 0.77f, 0.19f, 1.f) : Vec4(1.f, 0.45f, 0.45f, 1.f);
  }
  // The fade, through the toast's group alpha.
  const float fadeFrom = countSeconds + holdSeconds;
  // The lower bound avoids dividing by zero when no fade time is set.
  const float alpha = age <= fadeFrom ? 1.f : std::clamp(1.f - (age - fadeFrom) / std::max(0.01f, fadeSeconds), 0.f, 1.f);
  if (GameObject* o = toast.get())
    if (auto* g = o->getComponent<CanvasGroup>()) g->alpha = alpha;
}

PATROL_COMPONENT(CashToast) {
  t.field("toast", &CashToast::toast);
  t.field("amountText", &CashToast::amountText);
  t.field("coin", &CashToast::coin);
  t.field("countSeconds", &CashToast::countSeconds);
  t.field("holdSeconds", &CashToast::holdSeconds);
  t.field("fadeSeconds", &CashToast::fadeSeconds);
  t.field("amount", &CashToast::amount);
  t.field("shownAmount", &CashToast::shownAmount);
  t.field("toasts", &CashToast::toasts);
  t.field("age", &CashToast::age);
  t.op("Show", &CashToast::Show);
}

}  // namespace patrol
