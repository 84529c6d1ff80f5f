/*
 * Registers four probe fields and the RenderProbe operation under text names; the pending flag is
 * not among them.
 */
#include "platform/render/ReflectionProbe.h"

#include "platform/content/Registry.h"

namespace patrol {

PATROL_COMPONENT(ReflectionProbe) {
  t.field("resolution", &ReflectionProbe::resolution);
  t.field("intensity", &ReflectionProbe::intensity);
  t.field("requests", &ReflectionProbe::requests);
  t.field("renders", &ReflectionProbe::renders);
  t.op("RenderProbe", &ReflectionProbe::RenderProbe);
}

}  // namespace patrol
