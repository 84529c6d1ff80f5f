// Building a vehicle's look from its table row.
#include "platform/vehicle/VehicleModel.h"

#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/render/Scene3D.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol {

namespace {

// Builds a vehicle's look as a tree of simple meshes and flashes the lamps of its light bar.
// Waking a VehicleModel leads to rebuild(), which retires the object's children, fetches the table
// row for index and lets buildBody() work out positions and sizes from the row's VehicleBuild.
// Names tie the pieces together: wheel() finds pivots by the names in this array, and
// LightBar::update() finds its lamps the same way. The array order (front left, front right, rear
// left, rear right) has to match the index arithmetic of the wheel loop.
const char* kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

}  // namespace

// Wheels sit flush with the body's sides whatever the table's track says.
float wheelTrack(const VehicleBuild& v) { return std::max(v.track, v.width - v.wheelWidth + 0.04f); }

namespace {

// Alpha passes through unscaled, so a see-through trim or rim colour stays see-through; the clamp
// keeps factors above 1 in range.
Vec4 shade(const Vec4& c, float k) { return Vec4(glm::clamp(Vec3(c) * k, Vec3(0.f), Vec3(1.f)), c.w); }

struct Builder {
  GameObject* root;
  // Position, scale and rotation (degrees) are relative to the parent, whose own scale carries
  // through to its children. Callers give a part's centre and full size, which relies on meshes
  // one unit across.
  GameObject* part(const std::string& name, const std::string& mesh, const Vec3& pos, const Vec3& scale,
                   const Vec4& colour, GameObject* parent = nullptr, const Vec3& euler = Vec3(0.f), bool unlit = false) {
    GameObject* o = Engine::get().createObject(name, parent ? parent : root);
    o->setLocalPosition(pos);
    o->setLocalScale(scale);
    if (euler != Vec3(0.f)) o->setLocalRotation(quatFromEuler(euler));
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->color = colour;
    mr->unlit = unlit;
    return o;
  }
};

void buildBody(Builder& b, const VehicleRow& row) {
  const VehicleBuild& v = row.build;
  const float L = v.length, W = v.width, c = v.clearance;
  const float inner = v.height - c;
  // With the default build, inner is 1.42 - 0.16 = 1.26, so belt is 0.16 + 1.26 * 0.58 = 0.89 and
  // the cabin takes the remaining 0.53.
  const float belt = c + inner * (1.f - v.cabinHeight);  // top of the lower body
  const float cabinH = v.height - belt;
  const bool tallNose = v.style == "suv" || v.style == "van" || v.style == "pickup";
  const float noseLen = tallNose ? L * 0.08f : L * 0.16f;

  // Lower body from the sills up (the wheels show below it), a dark floor pan between the
  // wheels, and a sloping nose.
  const float sill = c + std::min(0.24f, v.wheelRadius * 0.7f);
  const float lowerH = belt - sill;
  // Body and nose together fill the length exactly. At L = 4.3 the nose is 0.688 long, so the body
  // runs from -2.15 to 1.462 and the nose from there to 2.15; a change to one centre or length
  // needs the matching change in the other.
  b.part("Body", "bevelbox", Vec3(0, sill + lowerH * 0.5f, -noseLen * 0.5f), Vec3(W, lowerH, L - noseLen), v.paint);
  b.part("Nose", "wedge", Vec3(0, sill + lowerH * 0.5f, L * 0.5f - noseLen * 0.5f), Vec3(W * 0.98f, lowerH, noseLen), v.paint);
  // Spans from the clearance height to 4 cm above the sill, so it overlaps the body and leaves no
  // gap.
  b.part("Floor", "box", Vec3(0, (c + sill) * 0.5f + 0.02f, 0), Vec3(W - 2.f * v.wheelWidth - 0.1f, sill - c + 0.04f, L * 0.94f), v.trim);

  // Glass cabin with a painted roof; windscreen and rear screen as glass wedges.
  const float cabLen = L * v.cabinLength;
  const float cabZ = L * v.cabinOffset;
  const float cabW = W * (v.style == "sports" || v.style == "coupe" ? 0.8f : 0.86f);
  // Low cabins get a screen sized by their height; the length cap keeps tall ones from covering
  // the nose.
  const float screen = std::min(cabinH * 1.1f, L * 0.14f);
  b.part("Cabin", "bevelbox", Vec3(0, belt + cabinH * 0.45f, cabZ), Vec3(cabW, cabinH * 0.9f, cabLen), v.glass);
  b.part("Screen", "wedge", Vec3(0, belt + cabinH * 0.45f, cabZ + cabLen * 0.5f + screen * 0.5f), Vec3(cabW * 0.98f, cabinH * 0.9f, screen),
         v.glass);
  if (v.style != "suv" && v.style != "van" && v.style != "hatch")
    b.part("RearScreen", "wedge", Vec3(0, belt + cabinH * 0.45f, cabZ - cabLen * 0.5f - screen * 0.4f),
           Vec3(cabW * 0.98f, cabinH * 0.9f, screen * 0.8f), v.glass, nullptr, Vec3(0, 180, 0));
  const Vec4 roof = v.roof.w > 0.f ? v.roof : v.paint;
  // The cabin glass ends at 0.9 of cabinH. The roof covers 0.86 to 1.0, overlapping the glass and
  // finishing exactly at the build's height.
  b.part("Roof", "bevelbox", Vec3(0, belt + cabinH * 0.93f, cabZ), Vec3(cabW * 1.02f, cabinH * 0.14f, cabLen * 0.96f), roof);
  // Pillars: a painted strip down each side of the cabin, so the glass reads as windows.
  for (int s = -1; s <= 1; s += 2)
    b.part(s < 0 ? "PillarL" : "PillarR", "box", Vec3(s * cabW * 0.5f, belt + cabinH * 0.45f, cabZ), Vec3(0.04f, cabinH * 0.9f, cabLen * 0.12f),
           roof);

  // Bumpers, sills and lights.
  b.part("BumperFront", "bevelbox", Vec3(0, sill + 0.06f, L * 0.5f), Vec3(W * 1.01f, 0.22f, 0.16f), v.trim);
  b.part("BumperRear", "bevelbox", Vec3(0, sill + 0.06f, -L * 0.5f), Vec3(W * 1.01f, 0.22f, 0.16f), v.trim);
  for (int s = -1; s <= 1; s += 2) {
    b.part(s < 0 ? "SillL" : "SillR", "box", Vec3(s * W * 0.5f, sill + 0.05f, 0), Vec3(0.04f, 0.1f, v.wheelbase * 0.6f), v.trim);
    const float lx = s * (W * 0.5f - 0.28f);
    const float ly = sill + lowerH * (tallNose ? 0.7f : 0.6f);
    b.part(s < 0 ? "HeadLightL" : "HeadLightR", "box", Vec3(lx, ly, L * 0.5f + 0.005f), Vec3(0.34f, 0.11f, 0.06f),
           Vec4(1.f, 0.97f, 0.86f, 1.f), nullptr, Vec3(0.f), true);
    b.part(s < 0 ? "TailLightL" : "TailLightR", "box", Vec3(lx, sill + lowerH * 0.72f, -L * 0.5f - 0.005f), Vec3(0.36f, 0.12f, 0.06f),
           Vec4(0.95f, 0.08f, 0.06f, 1.f), nullptr, Vec3(0.f), true);
  }
  b.part("Grille", "box", Vec3(0, sill + lowerH * 0.4f, L * 0.5f + 0.004f), Vec3(W * 0.36f, lowerH * 0.3f, 0.05f), shade(v.trim, 0.7f));

  // Each side strip is 2 cm thick and centred 6 mm outside the panel, so its face stands 1.6 cm
  // proud instead of sharing the body's surface.
  if (v.stripe.w > 0.f)
    for (int s = -1; s <= 1; s += 2)
      b.part(s < 0 ? "StripeL" : "StripeR", "box", Vec3(s * (W * 0.5f + 0.006f), sill + lowerH * 0.5f, -noseLen * 0.5f),
             Vec3(0.02f, lowerH * 0.3f, (L - noseLen) * 0.92f), v.stripe);
  if (v.stripe.w > 0.f && (v.style == "sports" || v.style == "muscle"))
    b.part("StripeTop", "box", Vec3(0, belt + 0.005f, L * 0.25f), Vec3(W * 0.22f, 0.02f, L * 0.42f), v.stripe);

  if (v.spoiler) {
    const float sz = -L * 0.5f + 0.2f;
    // The posts below reach belt + 0.2, just inside this wing, whose underside is at belt + 0.185.
    b.part("Spoiler", "wedge", Vec3(0, belt + 0.22f, sz), Vec3(W * 0.92f, 0.07f, 0.32f), v.trim);
    for (int s = -1; s <= 1; s += 2)
      b.part(s < 0 ? "SpoilerPostL" : "SpoilerPostR", "box", Vec3(s * W * 0.3f, belt + 0.1f, sz), Vec3(0.06f, 0.2f, 0.1f), v.trim);
  }
  if (v.style == "suv" || v.style == "van")
    for (int s = -1; s <= 1; s += 2)
      b.part(s < 0 ? "RailL" : "RailR", "box", Vec3(s * cabW * 0.42f, v.height + 0.03f, cabZ), Vec3(0.05f, 0.05f, cabLen * 0.85f), v.trim);

  if (v.lightBar) {
    GameObject* bar = b.part("LightBar", "bevelbox", Vec3(0, v.height + 0.05f, cabZ + cabLen * 0.1f), Vec3(cabW * 0.7f, 0.07f, 0.26f),
                             Vec4(0.15f, 0.15f, 0.17f, 1.f));
    // The lamps are children of the bar base: local sizes are fractions of the base.
    b.part("LightRed", "bevelbox", Vec3(-0.26f, 1.1f, 0), Vec3(0.46f, 1.6f, 0.9f), Vec4(1.f, 0.1f, 0.08f, 1.f), bar, Vec3(0.f), true);
    b.part("LightBlue", "bevelbox", Vec3(0.26f, 1.1f, 0), Vec3(0.46f, 1.6f, 0.9f), Vec4(0.15f, 0.35f, 1.f, 1.f), bar, Vec3(0.f), true);
    // Belongs on the bar itself, because update() looks for the lamps among its own object's
    // children.
    bar->addComponent<LightBar>();
  }

  // Wheels: a pivot at each wheel centre (the controller steers and spins it), tyre, rim and a
  // spoke bar so the spin shows.
  const float r = v.wheelRadius, w = v.wheelWidth;
  for (int i = 0; i < 4; ++i) {
    // Even indices are left and the first two are front. The default build gives max(1.56, 1.8 -
    // 0.24 + 0.04) = 1.6 for the track, so x is 0.8 either side and z is 1.3 or -1.3.
    const float x = (i % 2 == 0 ? -1.f : 1.f) * wheelTrack(v) * 0.5f;
    const float z = (i < 2 ? 1.f : -1.f) * v.wheelbase * 0.5f;
    GameObject* pivot = Engine::get().createObject(kWheelNames[i], b.root);
    // Raised by the radius so the tyre just touches the ground. The pivot stays unscaled, which
    // lets its parts be sized in metres.
    pivot->setLocalPosition(Vec3(x, r, z));
    // The cylinder's axis is its local Y, hence width in the Y scale and a quarter turn about Z to
    // lay it across the car.
    b.part("Tyre", "cylinder", Vec3(0.f), Vec3(2.f * r, w, 2.f * r), Vec4(0.08f, 0.08f, 0.09f, 1.f), pivot, Vec3(0, 0, 90));
    b.part("Rim", "cylinder", Vec3(0.f), Vec3(1.25f * r, w + 0.02f, 1.25f * r), v.rim, pivot, Vec3(0, 0, 90));
    b.part("Spoke", "box", Vec3(0.f), Vec3(w + 0.03f, 1.15f * r, 0.09f), shade(v.rim, 0.6f), pivot);
  }

  // A soft shadow under the car.
  auto* shadow = b.root->getComponent<BlobShadow>();
  // The shadow is a component of the root, not a child, so it outlives a rebuild and is resized
  // here instead of added twice.
  if (!shadow) shadow = b.root->addComponent<BlobShadow>();
  shadow->size = Vec2(W * 1.15f, L * 1.06f);
  shadow->height = 0.f;
}

}  // namespace

// built_ starts at -1, so a model already built for a row of 0 or more is not built a second time
// on waking.
void VehicleModel::awake() {
  if (built_ < 0) rebuild();
}

void VehicleModel::rebuild() {
  GameObject* root = gameObject();
  if (!root) return;
  // Parts of an earlier build go now (renamed and hidden; destroyed at the end of the frame).
  for (size_t i = 0; i < root->children().size(); ++i) {
    // Children retired by an earlier rebuild in the same frame are still listed; skipping them
    // avoids a second prefix and a second destroy.
    GameObject* c = root->children()[i].get();
    if (!c->isAlive() || c->name().rfind("(old) ", 0) == 0) continue;
    // Old and new parts coexist until the frame ends, so without the new name a lookup such as
    // wheel() could return a retired pivot.
    c->setName("(old) " + c->name());
    c->setActive(false);
    Engine::get().destroy(c);
  }
  const VehicleRow& row = VehicleTable::get().row(index);
  Builder b{root};
  buildBody(b, row);
  // Records the index asked for, even when it was out of range and the table supplied its default
  // row.
  built_ = index;
}

// Looks the pivot up on each call, so no pointer is kept that a rebuild would invalidate. Gives
// null for an index outside 0..3.
GameObject* VehicleModel::wheel(int i) const {
  if (i < 0 || i > 3 || !gameObject()) return nullptr;
  return gameObject()->findChild(kWheelNames[i]);
}

void LightBar::update() {
  GameObject* o = gameObject();
  clock_ += Engine::get().time().deltaTime;
  // At rate 3, a clock of 0.2 gives floor(0.6) = 0, even, so red is lit; 0.4 gives floor(1.2) = 1,
  // so blue is. Each lamp stays lit for 1 / rate seconds.
  const bool phase = static_cast<long long>(std::floor(clock_ * rate)) % 2 == 0;
  // With flashing off both lamps burn steadily.
  const bool redOn = !flashing || phase, blueOn = !flashing || !phase;
  // The lamps keep their alpha (a see-through copy of the car stays see-through).
  if (GameObject* red = o->findChild("LightRed"))
    if (auto* mr = red->getComponent<MeshRenderer>())
      mr->color = Vec4(redOn ? Vec3(1.f, 0.1f, 0.08f) : Vec3(0.3f, 0.03f, 0.03f), mr->color.w);
  if (GameObject* blue = o->findChild("LightBlue"))
    if (auto* mr = blue->getComponent<MeshRenderer>())
      mr->color = Vec4(blueOn ? Vec3(0.15f, 0.35f, 1.f) : Vec3(0.03f, 0.06f, 0.3f), mr->color.w);
}

}  // namespace patrol

using namespace patrol;

// Setting index alone leaves the present parts in place; the rebuild op applies it.
PATROL_COMPONENT(VehicleModel) {
  t.field("index", &VehicleModel::index);
  t.op("rebuild", &VehicleModel::rebuild);
}

PATROL_COMPONENT(LightBar) {
  t.field("rate", &LightBar::rate);
  t.field("flashing", &LightBar::flashing);
}
