/*
 * Keeps the process-wide list of render hooks: constructors append, destructors erase, and all()
 * hands out the live list, not a copy.
 */
#include "platform/render/RenderApi.h"

#include <algorithm>

namespace patrol {

namespace {
std::vector<RenderObjectHook*>& hooks() {
  static std::vector<RenderObjectHook*> h;
  return h;
}
}  // namespace

RenderObjectHook::RenderObjectHook() { hooks().push_back(this); }
RenderObjectHook::~RenderObjectHook() { std::erase(hooks(), this); }
const std::vector<RenderObjectHook*>& RenderObjectHook::all() { return hooks(); }

}  // namespace patrol
