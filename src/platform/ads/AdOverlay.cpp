/*
 * Draws the simulated networks' ads as ordinary UI objects under one canvas that outlives scene
 * loads. sync copies the state of banners and shows under the world's lock, releases it, then
 * builds, updates or drops views to match. The Close and Skip buttons do not touch a view: they
 * queue a job for the network's SDK thread, and the overlay goes when a later sync no longer finds
 * that show. Views keep just the ids of what they display, so the world stays the single source of
 * truth.
 */
#include "platform/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/AdJobs.h"
#include "platform/ads/AdWorld.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"

namespace patrol::ads {

namespace {

constexpr int kSortOrder = 30000;  // above every canvas of the game
const Vec4 kInk{0.10f, 0.12f, 0.18f, 1.f};
const Vec4 kPaper{0.96f, 0.96f, 0.94f, 1.f};
const Vec4 kGold{0.98f, 0.76f, 0.18f, 1.f};
const Vec4 kPrimaryAccent{0.16f, 0.42f, 0.85f, 1.f};
const Vec4 kSecondAccent{0.52f, 0.30f, 0.82f, 1.f};
const Vec4 kVeil{0.03f, 0.04f, 0.08f, 0.97f};

// Placement for a RectTransform. Anchors and pivot are fractions, with y growing upwards; the
// defaults centre a box of 100 by 100.
struct Box {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 position{0.f, 0.f}, size{100.f, 100.f};
};

// The same point serves as both anchors and the pivot, so the box sits inside its parent and
// touches the chosen edge. TopRight, {1, 1}, lays the box's top right corner on the parent's.
Box cornerBox(AdPosition p, Vec2 size) {
  Box b;
  b.size = size;
  switch (p) {
    case AdPosition::TopLeft: b.anchorMin = b.anchorMax = b.pivot = {0.f, 1.f}; break;
    case AdPosition::Top: b.anchorMin = b.anchorMax = b.pivot = {0.5f, 1.f}; break;
    case AdPosition::TopRight: b.anchorMin = b.anchorMax = b.pivot = {1.f, 1.f}; break;
    case AdPosition::BottomLeft: b.anchorMin = b.anchorMax = b.pivot = {0.f, 0.f}; break;
    case AdPosition::Bottom: b.anchorMin = b.anchorMax = b.pivot = {0.5f, 0.f}; break;
    case AdPosition::BottomRight: b.anchorMin = b.anchorMax = b.pivot = {1.f, 0.f}; break;
  }
  return b;
}

// With the anchors on opposite corners, size is added to the parent's own, so 0 by 0 fills it
// exactly.
Box stretch() {
  Box b;
  b.anchorMin = {0.f, 0.f};
  b.anchorMax = {1.f, 1.f};
  b.size = {0.f, 0.f};
  return b;
}

Box centred(Vec2 position, Vec2 size) {
  Box b;
  b.position = position;
  b.size = size;
  return b;
}

// Creates an object and copies the box into its RectTransform. A null parent gives a top-level
// object, which ensureRoot relies on.
GameObject* node(GameObject* parent, const std::string& name, const Box& b) {
  GameObject* o = Engine::get().createObject(name, parent);
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = b.anchorMin;
  rt->anchorMax = b.anchorMax;
  rt->pivot = b.pivot;
  rt->anchoredPosition = b.position;
  rt->sizeDelta = b.size;
  return o;
}

Image* image(GameObject* o, Vec4 color, float corner = 0.f) {
  auto* i = o->addComponent<Image>();
  i->color = color;
  i->cornerRadius = corner;
  return i;
}

Text* text(GameObject* parent, const std::string& name, const Box& b, const std::string& s, int size, Vec4 color) {
  GameObject* o = node(parent, name, b);
  auto* t = o->addComponent<Text>();
  t->translate = false;  // the network's creative, in its own words
  t->text = s;
  t->fontSize = size;
  t->color = color;
  return t;
}

// A button that calls AdOverlay.<op> on the overlay object.
GameObject* button(GameObject* overlay, const std::string& name, const Box& b, const std::string& label, Vec4 color, Vec4 ink,
                   const char* op) {
  GameObject* o = node(overlay, name, b);
  Image* bg = image(o, color, 24.f);
  bg->raycastTarget = true;
  auto* btn = o->addComponent<Button>();
  // The click is bound by name, not by pointer: op has to be one of the operations registered for
  // AdOverlay at the end, and overlay has to carry that component.
  UiBinding bind;
  bind.target.reset(overlay);
  bind.targetPath = overlay->path();
  bind.type = "AdOverlay";
  bind.operation = op;
  bind.arg.kind = ArgKind::None;
  btn->onClick.push_back(bind);
  text(o, "Label", stretch(), label, 44, ink);
  return o;
}

void setActive(GameObject* parent, const char* child, bool on) {
  if (!parent) return;
  // Switches the child only on a real change, since updateOverlay asks for the same state again on
  // each sync. A child that does not exist is ignored.
  if (GameObject* c = parent->findChild(child); c && c->activeSelf() != on) c->setActive(on);
}

void setText(GameObject* parent, const char* child, const std::string& s) {
  if (!parent) return;
  if (GameObject* c = parent->findChild(child))
    if (auto* t = c->getComponent<Text>()) t->text = s;
}

// Hides the object before asking for its destruction, so it is off the screen however soon the
// engine removes it. The reference is cleared even if the object had already gone.
void drop(Ref<GameObject>& r) {
  if (GameObject* o = r.get()) {
    o->setActive(false);
    Engine::get().destroy(o);
  }
  r.reset();
}

std::string sizeText(AdSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// A snapshot of one full-screen show, read under the world's lock.
struct ShowView {
  // Names one show, not one ad: "p7-2" is the second show of primary unit 7, and "s-4" is show 4
  // of the second network. A repeat show of the same unit gets a new overlay.
  std::string key;
  // 0 is the primary network, 1 the second; AdOverlay::network uses the same values.
  int network = 0;
  std::uint64_t unit = 0, show = 0;
  std::string placement;
  bool video = false;
  double elapsed = 0;
  bool done = false;  // a video played to its end
};

GameObject* buildBanner(GameObject* root, const UnitState& u) {
  const Vec2 size{u.size.width * kDensity, u.size.height * kDensity};
  GameObject* o = node(root, "Banner" + std::to_string(u.serial), cornerBox(u.position, size));
  // A grey frame with the paper face inset, so the unit's edge shows on any background.
  image(o, {0.55f, 0.57f, 0.62f, 1.f})->raycastTarget = true;
  // Full anchors with a size of -6 make the face 6 units smaller each way, which leaves a 3-unit
  // frame on each side.
  image(node(o, "Face", Box{{0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-6.f, -6.f}}), kPaper);
  GameObject* badge = node(o, "Badge", cornerBox(AdPosition::TopLeft, {64.f, 36.f}));
  image(badge, kGold, 6.f);
  text(badge, "Label", stretch(), "Ad", 24, kInk);
  const bool tall = u.size.height >= 150;
  // The font follows the banner's height within 20 to 64. A low banner 100 canvas units high gets
  // 38; one of 200 would get 76 and is held at 64.
  const int big = static_cast<int>(std::clamp(size.y * (tall ? 0.16f : 0.38f), 20.f, 64.f));
  text(o, "Label", centred({0.f, tall ? 30.f : 0.f}, {size.x - 80.f, big * 1.4f}), "Test Ad  " + sizeText(u.size), big, kInk);
  if (tall) text(o, "Detail", centred({0.f, -50.f}, {size.x - 40.f, 40.f}), "This is a test ad unit", 28, {0.35f, 0.37f, 0.42f, 1.f});
  return o;
}

GameObject* buildOverlay(GameObject* root, const ShowView& v) {
  const char* name = v.network == 1 ? "SecondNetworkAd" : (v.video ? "PrimaryRewardedVideo" : "PrimaryInterstitial");
  const Vec4 accent = v.network == 1 ? kSecondAccent : kPrimaryAccent;
  GameObject* o = node(root, name, stretch());
  image(o, kVeil)->raycastTarget = true;
  auto* ctl = o->addComponent<AdOverlay>();
  // The overlay carries the ids of its show so that a button press names exactly that one. The
  // queued job compares the show serial and does nothing if the show is already over.
  ctl->network = v.network;
  ctl->unit = static_cast<int>(v.unit);
  ctl->show = static_cast<int>(v.show);
  ctl->placement = v.placement;
  ctl->video = v.video;

  GameObject* badge = node(o, "Badge", Box{{0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {40.f, -40.f}, {180.f, 60.f}});
  image(badge, kGold, 10.f);
  text(badge, "Label", stretch(), "Test Ad", 32, kInk);
  const bool portrait = Engine::get().screenHeight > Engine::get().screenWidth;
  GameObject* card = node(o, "Card", centred({0.f, 40.f}, {portrait ? 980.f : 1100.f, 580.f}));
  image(card, accent, 36.f);
  const std::string kind = v.video ? "Rewarded video" : "Full-screen ad";
  const std::string who = v.network == 1 ? "Second network" : "Primary network";
  const float wide = portrait ? 900.f : 1000.f;
  text(card, "Title", centred({0.f, 90.f}, {wide, 110.f}), kind, portrait ? 76 : 88, {1.f, 1.f, 1.f, 1.f});
  text(card, "Detail", centred({0.f, -30.f}, {wide, 60.f}), who + " test ad", 44, {0.92f, 0.94f, 1.f, 1.f});
  text(o, "Info", centred({0.f, -330.f}, {wide, 60.f}), "", 40, {0.85f, 0.87f, 0.92f, 1.f});
  if (v.video) {
    GameObject* bar = node(o, "Progress", centred({0.f, -400.f}, {wide, 28.f}));
    image(bar, {0.25f, 0.27f, 0.33f, 1.f}, 14.f);
    GameObject* fill = node(bar, "Fill", stretch());
    Image* f = image(fill, kGold, 14.f);
    f->fillMethod = 1;
    f->fillAmount = 0.f;
    button(o, "Skip", Box{{1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-40.f, -40.f}, {260.f, 120.f}}, "Skip", {0.25f, 0.27f, 0.33f, 0.95f},
           {1.f, 1.f, 1.f, 1.f}, "Skip");
  }
  // For a video, Close takes the same corner and size as Skip, so the two must not be active
  // together. Close starts hidden, and updateOverlay decides when it appears.
  button(o, "Close", Box{{1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-40.f, -40.f}, {260.f, 120.f}}, "Close", {1.f, 1.f, 1.f, 1.f}, kInk,
         "Close");
  setActive(o, "Close", false);
  return o;
}

// Brings the progress, label and buttons in line with the snapshot. A video swaps Skip for Close
// when the world reports it done, not when the clock runs out; another ad gets Close after the
// countdown.
void updateOverlay(GameObject* o, const ShowView& v, const AdSettings& s) {
  if (v.video) {
    // The floor keeps the division below valid when the video length is set to 0.
    const double length = std::max(0.001, s.videoSeconds);
    // Capped at 1 because the elapsed time can pass the length before the show is marked done. At
    // 4.2 s of 15 the bar stands at 0.28.
    const float fraction = v.done ? 1.f : static_cast<float>(std::min(1.0, v.elapsed / length));
    if (GameObject* bar = o->findChild("Progress"))
      if (GameObject* fill = bar->findChild("Fill"))
        if (auto* img = fill->getComponent<Image>()) img->fillAmount = fraction;
    setActive(o, "Skip", !v.done);
    setActive(o, "Close", v.done);
    // Rounded up so the label does not reach 0 while time remains: 10.8 s left reads as 11.
    const int left = static_cast<int>(std::ceil(std::max(0.0, length - v.elapsed)));
    // The network only plays the video; what it earns, if anything, is the game's to say.
    setText(o, "Info", v.done ? "Video complete" : "Video ends in " + std::to_string(left) + " s");
  } else {
    const bool canClose = v.elapsed >= s.closeCountdown;
    setActive(o, "Close", canClose);
    // With a countdown of 5 s, 3.4 s elapsed leaves 1.6 s and shows "Close in 2"; at 5 s the label
    // empties and the button appears.
    const int left = static_cast<int>(std::ceil(std::max(0.0, s.closeCountdown - v.elapsed)));
    setText(o, "Info", canClose ? "" : "Close in " + std::to_string(left));
  }
}

}  // namespace

// ---------------------------------------------------------------- buttons

void AdOverlay::Close() {
  AdWorld& w = AdWorld::get();
  const std::uint64_t serial = static_cast<std::uint64_t>(show);
  if (network == 1) {
    bool done = false;
    {
      // SDK-thread jobs can change the show's state, so done is read under the world's lock, which
      // is held for this read alone.
      std::lock_guard<std::mutex> lock(w.mutex());
      done = w.second.done;
    }
    // An ad that is not a video counts as finished whenever it is closed; a video does so only if
    // it played to its end.
    const ShowResult r = (!video || done) ? ShowResult::Finished : ShowResult::Skipped;
    // The job runs later on another thread, when this overlay may be gone, so it takes copies of
    // the placement and serial instead of this.
    const std::string p = placement;
    w.soon(Network::Second, [p, serial, r] { second::finish(p, serial, r); });
    return;
  }
  // The unit is found again by its serial; if it is no longer listed, the press does nothing. The
  // captured shared pointer keeps the unit alive until the job has run.
  for (auto& u : w.units())
    if (u->serial == static_cast<std::uint64_t>(unit)) w.soon(Network::Primary, [u, serial] { primary::close(u, serial); });
}

// On the primary network this queues the same job as Close. On the second it reports Skipped
// without looking at done.
void AdOverlay::Skip() {
  AdWorld& w = AdWorld::get();
  const std::uint64_t serial = static_cast<std::uint64_t>(show);
  if (network == 1) {
    const std::string p = placement;
    w.soon(Network::Second, [p, serial] { second::finish(p, serial, ShowResult::Skipped); });
    return;
  }
  for (auto& u : w.units())
    if (u->serial == static_cast<std::uint64_t>(unit)) w.soon(Network::Primary, [u, serial] { primary::close(u, serial); });
}

// ---------------------------------------------------------------- views

GameObject* AdViews::ensureRoot() {
  if (GameObject* r = root_.get()) return r;
  // With the root gone, the views under it are gone as well, so the stale references are forgotten
  // and sync builds new ones.
  banners_.clear();
  overlays_.clear();
  GameObject* r = node(nullptr, "AdNetworks", stretch());
  r->addComponent<Canvas>()->sortOrder = kSortOrder;
  r->markDontDestroyOnLoad();
  root_.reset(r);
  return r;
}

void AdViews::sync() {
  AdWorld& w = AdWorld::get();
  const AdSettings& s = w.settings();
  struct BannerView {
    std::shared_ptr<UnitState> unit;
    bool destroyed, shown;
  };
  std::vector<BannerView> banners;
  std::vector<ShowView> shows;
  bool anyUnit = false;
  {
    // Everything the drawing needs is copied inside this block, so SDK threads are not kept
    // waiting while objects are built.
    std::lock_guard<std::mutex> lock(w.mutex());
    const double now = w.nowLocked();
    for (auto& u : w.unitsLocked()) {
      if (u->kind == UnitKind::Banner) {
        // A banner appears only when the game wants it visible and a load has filled it; until
        // then its view exists but stays inactive.
        banners.push_back({u, u->destroyed, u->visible && u->loaded && !u->destroyed});
        anyUnit = anyUnit || !u->destroyed;
      } else if (u->showing && !u->destroyed) {
        ShowView v;
        v.key = "p" + std::to_string(u->serial) + "-" + std::to_string(u->showSerial);
        v.unit = u->serial;
        v.show = u->showSerial;
        v.video = u->kind == UnitKind::RewardedVideo;
        v.elapsed = now - u->shownAt;
        // A reward still held back until the close also means the video has played out, so either
        // flag brings up the Close button.
        v.done = u->rewardEarned || u->rewardHeld;
        shows.push_back(v);
      }
    }
    if (!w.second.showing.empty()) {
      ShowView v;
      v.key = "s-" + std::to_string(w.second.showSerial);
      v.network = 1;
      v.show = w.second.showSerial;
      v.placement = w.second.showing;
      v.video = w.second.showing == kRewardedPlacementId;
      v.elapsed = now - w.second.shownAt;
      v.done = w.second.done;
      shows.push_back(v);
    }
  }
  // The canvas is not created until a live banner or a show needs it. Once it exists, sync goes on
  // even with nothing to show, so that old views are removed.
  if (!anyUnit && shows.empty() && !root_.get()) return;  // nothing to draw yet
  GameObject* root = ensureRoot();
  // Density-independent sizes: the reference canvas turns with the screen.
  if (auto* canvas = root->getComponent<Canvas>()) {
    const bool portrait = Engine::get().screenHeight > Engine::get().screenWidth;
    canvas->referenceWidth = portrait ? 1080.f : 1920.f;
    canvas->referenceHeight = portrait ? 1920.f : 1080.f;
  }

  for (auto& b : banners) {
    auto it = banners_.find(b.unit->serial);
    if (b.destroyed) {
      if (it != banners_.end()) {
        drop(it->second);
        banners_.erase(it);
      }
      continue;
    }
    // Also true when the entry exists but its object has been destroyed; insert_or_assign then
    // replaces the dead reference.
    if (it == banners_.end() || !it->second.get()) {
      GameObject* v = buildBanner(root, *b.unit);
      v->setActive(false);
      it = banners_.insert_or_assign(b.unit->serial, Ref<GameObject>(v)).first;
    }
    GameObject* v = it->second.get();
    if (v->activeSelf() != b.shown) v->setActive(b.shown);
  }
  // Comes after the loop, which needs to see a destroyed unit once more in order to drop its view.
  w.forgetDestroyed();

  // Shows still running move from overlays_ into keep, so whatever remains in overlays_ has ended
  // and is dropped. If "p7-2" gives way to "p7-3", the new overlay is built and the old one
  // removed in the same pass.
  std::map<std::string, Ref<GameObject>> keep;
  for (auto& v : shows) {
    auto it = overlays_.find(v.key);
    GameObject* o = (it != overlays_.end()) ? it->second.get() : nullptr;
    if (!o) o = buildOverlay(root, v);
    updateOverlay(o, v, s);
    keep[v.key].reset(o);
    if (it != overlays_.end()) overlays_.erase(it);
  }
  // Has to be worked out before overlays_ is replaced. It is false when another show takes over at
  // once, so the focus is not handed to the screen beneath a new ad.
  const bool closed = !overlays_.empty() && keep.empty();
  for (auto& [key, ref] : overlays_) drop(ref);
  overlays_ = std::move(keep);
  // The screen under the ad takes the focus back on its first button.
  if (closed) UiInput::focusFirstNextFrame();
}

// The back key acts as a press on a visible Close button and ends one ad at most. During a
// countdown or an unfinished video Close is hidden, so back does nothing; it does not stand in for
// Skip.
void AdViews::back() {
  for (auto& [key, ref] : overlays_)
    if (GameObject* o = ref.get())
      if (GameObject* close = o->findChild("Close"); close && close->activeSelf())
        if (auto* ctl = o->getComponent<AdOverlay>()) {
          ctl->Close();
          return;
        }
}

// Drops the views before their root. Dropping the root also clears root_, so a later sync can
// start again with a new canvas.
void AdViews::clear() {
  for (auto& [k, r] : banners_) drop(r);
  for (auto& [k, r] : overlays_) drop(r);
  banners_.clear();
  overlays_.clear();
  drop(root_);
}

}  // namespace patrol::ads

using patrol::ads::AdOverlay;
// button() binds its clicks to the type name AdOverlay and to the operation names below, so these
// strings and the ones passed in buildOverlay have to agree.
PATROL_COMPONENT(AdOverlay) {
  t.field("network", &AdOverlay::network);
  t.field("unit", &AdOverlay::unit);
  t.field("show", &AdOverlay::show);
  t.field("placement", &AdOverlay::placement);
  t.field("video", &AdOverlay::video);
  t.op("Close", &AdOverlay::Close);
  t.op("Skip", &AdOverlay::Skip);
}
