// The phone's own platform in the browser: what the page (web/site/patrol-phone.js) hands the
// game and what the game asks of the page. Calls from the page come between frames, on the
// game's one thread.
//
//   page -> game  patrol_phone_tilt(beta, gamma, screenAngle)  an orientation reading (1 taken,
//                                                              0 before the game has started)
//                 patrol_phone_never_sleep()                   1 while the game wants the
//                                                              screen kept on (the page holds
//                                                              a wake lock meanwhile)
//   game -> page  patrolPhone.wantMotion()  ask for the orientation sensor at the next touch
//                 patrolPhone.share(title, subject, text)  the system's share sheet, or
//                                                              the link copied where none
// (patrolPhone is the page's window.patrolPhone.)
#include <emscripten.h>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/Motion.h"
#include "platform/os/ShareSheet.h"

namespace {

EM_JS(void, pageWantsMotion, (), {
  if (window.patrolPhone) window.patrolPhone.wantMotion();
});

EM_JS(int, pageShare, (const char* title, const char* subject, const char* text), {
  return window.patrolPhone ? window.patrolPhone.share(UTF8ToString(title), UTF8ToString(subject), UTF8ToString(text)) : 0;
});

// Sound starts on the first touch: a page's audio stays suspended until the player touches it,
// so every touch, click or key resumes the game's sound until it runs.
// Module.patrolAudioState() tells how it is ("running", "suspended"; "none" before any).
EM_JS(void, installAudioStart, (), {
  function contexts() {
    var out = [];
    if (typeof AL !== 'undefined' && AL.contexts)
      for (var id in AL.contexts)
        if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
    return out;
  }
  function resume() {
    contexts().forEach(function (c) { if (c.state === 'suspended') c.resume(); });
  }
  ['touchend', 'mousedown', 'keydown'].forEach(function (t) { window.addEventListener(t, resume, true); });
  Module.patrolAudioState = function () {
    var c = contexts();
    return c.length ? c[0].state : 'none';
  };
});

}  // namespace

extern "C" {

// 1 when the game took the reading, 0 before it has started.
EMSCRIPTEN_KEEPALIVE int patrol_phone_tilt(float beta, float gamma, int screenAngle) {
  patrol::Engine* e = patrol::Engine::current();
  if (!e) return 0;
  e->input().setTilt({beta, gamma, screenAngle, true});
  return 1;
}

EMSCRIPTEN_KEEPALIVE int patrol_phone_never_sleep() {
  const patrol::Engine* e = patrol::Engine::current();
  return e && e->sleepTimeout == -1 ? 1 : 0;
}

}  // extern "C"

namespace patrol {

PATROL_HOST_INIT(phone) {
  installAudioStart();
  os::setMotionSensorRequest([] { pageWantsMotion(); });
  os::setNativeShareSheet([](const os::ShareRequest& r) { return pageShare(r.title.c_str(), r.subject.c_str(), r.body.c_str()) != 0; });
}

}  // namespace patrol
