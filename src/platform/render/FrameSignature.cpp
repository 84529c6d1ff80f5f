/*
 * Condenses what a finished frame would draw into one 64-bit number, so two frames can be compared
 * without keeping their lists. A running hash is fed the screen size, views, lighting, geometry,
 * interface and video pictures in a fixed order, and each step depends on the state left by the
 * one before. The front end's lists must already be built for the frame, since they are only read
 * here.
 */
#include "platform/render/FrameSignature.h"

#include <cstring>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/ui/UiDrawList.h"
#include "platform/video/VideoPlayer.h"

namespace patrol {

namespace {

// FNV-1a over bytes, eight at a time where it can (the lists are mostly floats).
class Digest {
 public:
  // The result depends on how the data is split into calls, because each call mixes its own short
  // tail instead of carrying it into the next.
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    std::uint64_t tail = 0;
    if (i < n) {
      std::memcpy(&tail, p + i, n - i);
      // At most seven bytes remain, so the top byte is free on a little-endian machine to hold
      // their count: a lone byte 5 gives 0x0100000000000005, distinct from 5 followed by a zero
      // byte.
      mix(tail ^ (static_cast<std::uint64_t>(n - i) << 56));
    }
  }
  // Hashes the raw memory of the object, so a type with padding must be passed member by member,
  // and a pointer counts as its address.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  template <class T>
  void list(const std::vector<T>& v) {
    // The length goes in first, so moving an element from the end of one list to the start of the
    // next changes the input.
    value(v.size());
    if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
  }
  template <class V>
  void batch(const Batch<V>& b) {
    list(b.verts);
    list(b.idx);
  }
  std::uint64_t result() const { return h_; }

 private:
  void mix(std::uint64_t w) {
    h_ ^= w;
    h_ *= 0x100000001b3ull;
    // Multiplication carries differences only upwards; this shift brings high bits back down.
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Field by field: the structs hold padding, whose bytes are not part of their value.
void view(Digest& d, const ViewSetup& v) {
  d.value(v.view);
  d.value(v.projection);
  d.value(v.eye);
  // One bit per flag: the first and third set give 1 | 4 = 5.
  d.value(static_cast<int>(v.pixelLights) | static_cast<int>(v.drawEffects) << 1 | static_cast<int>(v.drawMirrors) << 2);
}

void sky(Digest& d, const SkyParams& s) {
  for (const Vec4& c : {s.top, s.horizon, s.bottom, s.sunColor, s.cloudColor, s.fog, s.ambientSky, s.ambientGround, s.light}) d.value(c);
  d.value(s.sunDirection);
  for (float f : {s.sunSize, s.stars, s.clouds, s.fogStart, s.fogEnd}) d.value(f);
  d.value(static_cast<int>(s.hasFog) | static_cast<int>(s.hasAmbient) << 1);
}

}  // namespace

std::uint64_t frameSignature(const FrameDrawList& f, const UiDrawList& ui, Engine& engine, int width, int height) {
  Digest d;
  d.value(width);
  d.value(height);
  d.value(f.views.size());
  for (const DrawView& v : f.views) {
    // Addresses differ between runs, so signatures are comparable only within one process.
    d.value(v.camera);
    view(d, v.view);
  }
  const FrameLighting& l = f.light;
  sky(d, l.sky);
  for (const Vec3& v : {l.sunDir, l.sunColor, l.ambSky, l.ambGround, l.fogColor, f.eye, f.camRight, f.camUp}) d.value(v);
  d.value(l.fogRange);
  d.value(l.pointCount);
  d.value(l.pointPos);
  d.value(l.pointColor);
  // The static batch itself: its pieces stand for it (a change of the static set rebuilds it).
  d.value(f.staticBatch.verts.size());
  for (const StaticBatchPiece& p : f.staticPieces) {
    d.value(p.lo);
    d.value(p.hi);
    d.value(p.first);
    d.value(p.count);
  }
  d.batch(f.moving);
  d.batch(f.reflective);
  d.batch(f.mirrors);
  d.batch(f.transparent);
  d.batch(f.effects);
  for (const MirrorRange& m : f.mirrorRanges) {
    d.value(m.range.first);
    d.value(m.range.count);
    d.value(m.material);
  }
  for (const IndexRange& r : {f.shadowFx, f.alphaFx, f.additiveFx}) {
    d.value(r.first);
    d.value(r.count);
  }
  d.list(ui.vertices());
  for (const UiRun& r : ui.runs()) {
    d.value(static_cast<int>(r.program));
    d.value(r.first);
    d.value(r.count);
  }
  // Videos drawn over the picture: each new picture of a clip is a new frame.
  engine.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    auto* vp = o->getComponent<VideoPlayer>();
    // A player that shows nothing adds nothing, so its progress leaves the signature alone.
    if (!vp || !vp->enabled() || !vp->drawOnCameraNearPlane || vp->targetCameraAlpha <= 0.f) return;
    const VideoFrame* frame = vp->currentImage();
    // Zero stands in until the clip has a picture.
    d.value(frame ? frame->serial : 0);
    d.value(vp->targetCameraAlpha);
  });
  return d.result();
}

}  // namespace patrol
