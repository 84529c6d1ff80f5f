/*
 * Moves a set of parts between two stored local transforms when a key is released. The manager
 * keeps one progress value in seconds and a direction; a routine advances the progress,
 * applyProgress() eases it to a fraction, and each part blends its own transforms by that
 * fraction. Because the progress outlives the routine, a release in mid-move turns the parts back
 * from where they are. The trait functions at the top read and write the stored transforms as
 * JSON.
 */
#include "props/ExplodePartManager.h"

#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

// ---------------------------------------------------------------- TransformParams

void FieldTraits<TransformParams>::load(const json& j, LoadContext& ctx, TransformParams& out) {
  if (!j.is_object()) ctx.fail("expected {\"Position\": [x,y,z], \"Rotation\": [x,y,z], \"Scale\": [x,y,z]}");
  // Members left out of the JSON get their defaults, not what `out` held before.
  out = TransformParams{};
  const std::string base = ctx.field;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Extends the path, for example to "m_finalTransform.Position", while that member loads; the
    // caller's path is put back after the loop.
    ctx.field = base + "." + it.key();
    if (it.key() == "Position")
      FieldTraits<Vec3>::load(it.value(), ctx, out.Position);
    else if (it.key() == "Rotation")
      FieldTraits<Quat>::load(it.value(), ctx, out.Rotation);
    else if (it.key() == "Scale")
      FieldTraits<Vec3>::load(it.value(), ctx, out.Scale);
    else
      ctx.fail("unknown member (Position, Rotation or Scale)");
  }
  ctx.field = base;
}

json FieldTraits<TransformParams>::dump(const TransformParams& t) {
  return {{"Position", FieldTraits<Vec3>::dump(t.Position)},
          {"Rotation", FieldTraits<Quat>::dump(t.Rotation)},
          {"Scale", FieldTraits<Vec3>::dump(t.Scale)}};
}

// ---------------------------------------------------------------- ExplodePart

void ExplodePart::applyOffset(float e) {
  // 0 gives the initial transform and 1 the final one. Both are local, so the parts still follow
  // their parent.
  const float t = clamp01(e);
  GameObject* o = gameObject();
  o->setLocalPosition(lerpClamped(m_initialTransform.Position, m_finalTransform.Position, t));
  o->setLocalRotation(slerpClamped(m_initialTransform.Rotation, m_finalTransform.Rotation, t));
  o->setLocalScale(lerpClamped(m_initialTransform.Scale, m_finalTransform.Scale, t));
}

// ---------------------------------------------------------------- ExplodePartManager

void ExplodePartManager::awake() {
  // The list is rebuilt from the hierarchy, replacing any loaded entries.
  m_explodeParts.clear();
  for (ExplodePart* p : gameObject()->getComponentsInChildren<ExplodePart>(true)) m_explodeParts.emplace_back(p);
}

void ExplodePartManager::update() {
  if (m_key.empty() || !Engine::get().input().getKeyUp(m_key)) return;
  m_currentDirection =
      m_currentDirection == AnimationDirection::Forward ? AnimationDirection::Reverse : AnimationDirection::Forward;
  // Two routines running together would both advance the same progress, so the old one is stopped
  // first.
  if (routine_) stopRoutine(routine_);
  routine_ = startRoutine(animate());
}

// Eased fraction e = -(cos(pi p) - 1) / 2 of p = progress / time; a zero or negative
// animation time makes the move instant.
void ExplodePartManager::applyProgress() {
  // With a time of 2 and a progress of 0.5, p is 0.25 and the eased fraction about 0.15.
  const float p = m_animationTime > 0.f ? m_animationProgress / m_animationTime
                                        : (m_currentDirection == AnimationDirection::Forward ? 1.f : 0.f);
  const float e = -(std::cos(3.14159265f * clamp01(p)) - 1.f) / 2.f;
  for (auto& part : m_explodeParts)
    if (ExplodePart* ep = part.get()) ep->applyOffset(e);
}

// Moves the progress by the frame time (game seconds) each frame until an end is reached.
Routine ExplodePartManager::animate() {
  // Shows the present progress at once; time is added from the next frame on. With a zero
  // animation time this call already puts the parts at their end.
  applyProgress();
  co_await WaitForNextFrame{};
  const float total = std::max(0.f, m_animationTime);
  while (true) {
    const float dt = Engine::get().time().deltaTime;
    m_animationProgress += m_currentDirection == AnimationDirection::Forward ? dt : -dt;
    // A total of 2 reached as 2.01 is cut back to 2, so the next reverse starts exactly at the
    // end. With a total of 0 the first pass always finishes.
    if (m_animationProgress <= 0.f || m_animationProgress >= total) {
      m_animationProgress = std::clamp(m_animationProgress, 0.f, total);
      applyProgress();
      // Marks that no routine is running, so update() does not try to stop a finished one.
      routine_ = 0;
      co_return;
    }
    applyProgress();
    co_await WaitForNextFrame{};
  }
}

PATROL_COMPONENT(ExplodePart) {
  t.field("m_finalTransform", &ExplodePart::m_finalTransform);
  t.field("m_initialTransform", &ExplodePart::m_initialTransform);
}

PATROL_COMPONENT(ExplodePartManager) {
  t.field("m_animationTime", &ExplodePartManager::m_animationTime);
  t.field("m_key", &ExplodePartManager::m_key);
  // awake() does not reset progress or direction, so their loaded values decide where the first
  // move starts.
  t.field("m_animationProgress", &ExplodePartManager::m_animationProgress);
  t.field("m_currentDirection", &ExplodePartManager::m_currentDirection);
  t.field("m_explodeParts", &ExplodePartManager::m_explodeParts);
}

}  // namespace patrol
