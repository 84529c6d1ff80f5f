// The phone's own platform, on the page: what a phone's browser gives the game beyond the
// window (src/platform/backend/web/Phone_Web.cpp is the game's side).
//   - the offline copy (sw.js) is registered, so the game starts with no network after a visit
//   - orientation readings go to the game (tilt steering); the sensor's permission prompt,
//     where the browser has one, comes with the touch after the player switched tilt on
//   - the screen is kept on (a wake lock) while the game asks for it
//   - share: the system's share sheet, or the text (with its link) copied where there is none
//   - the back gesture is the game's back key (escape), and never leaves the page
//   - the first tap asks for full screen and landscape (not when a script drives the game)
//   - the game keeps out of notches and rounded corners (the safe area)
//   - the drawing buffer follows the device pixel ratio up to kMaxPixelRatio
//   - a game ended by the player (the exit question's YES) leaves a closing screen
// It reads the page's `window.patrol` (patrol-page.js) and adds `window.patrolPhone`, whose
// fields tests read: motionAsked, motionGranted, wakeLocked, shared, copied, backPresses.
'use strict';
(function () {
  var kMaxPixelRatio = 2;
  var params = new URLSearchParams(location.search);
  var automated = params.has('script') || params.has('scriptUrl');
  var phone = window.patrolPhone = {
    motionWanted: false, motionAsked: 0, motionGranted: null, wakeLocked: false,
    shared: [], copied: [], backPresses: 0, fullscreenAsked: false,
  };
  function game(name) { return window.Module && window.Module['_' + name]; }

  // The pixel ratio the game's window sees, capped: a phone's 3x would triple the pixels drawn
  // for little a player can see; text is still drawn at the buffer's own size, so stays sharp.
  var realRatio = Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio') ||
                  Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  if (realRatio && realRatio.get) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get: function () { return Math.min(kMaxPixelRatio, realRatio.get.call(window)); },
    });
  }

  // The safe area: the game's canvas inside the insets the browser reports (viewport-fit=cover).
  var style = document.createElement('style');
  style.textContent =
    'body > canvas { position: fixed; left: env(safe-area-inset-left, 0px); top: env(safe-area-inset-top, 0px);' +
    ' width: calc(100vw - env(safe-area-inset-left, 0px) - env(safe-area-inset-right, 0px));' +
    ' height: calc(100vh - env(safe-area-inset-top, 0px) - env(safe-area-inset-bottom, 0px)); }' +
    '#patrol-toast { position: fixed; left: 50%; bottom: 12%; transform: translateX(-50%); padding: 0.6em 1.2em;' +
    ' border-radius: 1em; background: rgba(20, 33, 61, 0.92); color: #fff; font: bold 16px sans-serif; display: none; }';
  document.head.appendChild(style);

  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('offline copy: ' + e); });
  }

  // ---------------------------------------------------------------- orientation
  function screenAngle() {
    var a = screen.orientation ? screen.orientation.angle : (window.orientation || 0);
    return ((a % 360) + 360) % 360;
  }
  // The last reading waits for the game when it comes before it has started (a browser may send
  // one reading only, until the phone moves).
  var reading = null;
  function deliver() {
    var tilt = game('patrol_phone_tilt');
    if (reading && tilt && tilt(reading[0], reading[1], screenAngle())) reading = null;
  }
  window.addEventListener('deviceorientation', function (e) {
    if (e.beta === null || e.gamma === null) return;
    reading = [e.beta, e.gamma];
    deliver();
  });
  setInterval(deliver, 200);
  phone.wantMotion = function () { phone.motionWanted = true; };
  function askForMotion() {
    if (!phone.motionWanted) return;
    phone.motionWanted = false;
    phone.motionAsked++;
    var D = window.DeviceOrientationEvent;
    if (D && typeof D.requestPermission === 'function') {
      D.requestPermission().then(function (s) { phone.motionGranted = s === 'granted'; },
                                 function () { phone.motionGranted = false; });
    } else {
      phone.motionGranted = !!D;  // no prompt: readings come when the phone has the sensor
    }
  }

  // ---------------------------------------------------------------- share
  function toast(text) {
    var t = document.getElementById('patrol-toast');
    if (!t) {
      t = document.createElement('div');
      t.id = 'patrol-toast';
      document.body.appendChild(t);
    }
    t.textContent = text;
    t.style.display = 'block';
    clearTimeout(toast.timer);
    toast.timer = setTimeout(function () { t.style.display = 'none'; }, 2500);
  }
  // 1: the page took the share (the game's own chooser stays closed); 0: the game shows its own.
  phone.share = function (title, subject, text) {
    if (navigator.share) {
      phone.shared.push({title: subject || title, text: text});
      navigator.share({title: subject || title, text: text}).catch(function () { /* dismissed */ });
      return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText && window.isSecureContext) {
      phone.copied.push(text);
      navigator.clipboard.writeText(text).then(function () { toast('Link copied: paste it to share'); },
                                               function () { toast('Could not copy the link'); });
      return 1;
    }
    return 0;
  };

  // ---------------------------------------------------------------- never sleep
  var lock = null, locking = false;
  setInterval(function () {
    var neverSleep = game('patrol_phone_never_sleep');
    var want = !!(neverSleep && neverSleep()) && document.visibilityState === 'visible';
    if (want && !lock && !locking && navigator.wakeLock) {
      locking = true;
      navigator.wakeLock.request('screen').then(function (l) {
        lock = l;
        phone.wakeLocked = true;
        l.addEventListener('release', function () { lock = null; phone.wakeLocked = false; });
      }, function () { /* refused (battery saver): the screen may sleep */ }).then(function () { locking = false; });
    } else if (!want && lock) {
      lock.release();
    }
  }, 500);

  // ---------------------------------------------------------------- back gesture
  function backKey() {
    phone.backPresses++;
    ['keydown', 'keyup'].forEach(function (type) {
      window.dispatchEvent(new KeyboardEvent(type, {key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true}));
    });
  }
  history.replaceState({patrol: 'base'}, '');
  history.pushState({patrol: 'game'}, '');
  window.addEventListener('popstate', function () {
    history.pushState({patrol: 'game'}, '');  // the page stays; the game decides where back goes
    backKey();
  });

  // ---------------------------------------------------------------- first tap
  function firstTap() {
    askForMotion();
    if (automated || phone.fullscreenAsked) return;
    phone.fullscreenAsked = true;
    var el = document.documentElement;
    if (el.requestFullscreen) {
      el.requestFullscreen({navigationUI: 'hide'}).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () { /* not allowed here: plays in the page as it is */ });
    }
  }
  ['touchend', 'click'].forEach(function (t) { window.addEventListener(t, firstTap, true); });

  // ---------------------------------------------------------------- closing screen
  // A page cannot close its own tab: a game the player ended leaves this behind.
  phone.exited = function (status) {
    if (automated || status !== 0) return;
    var box = document.getElementById('notice');
    if (!box) return;
    box.querySelector('h1').textContent = 'See you on patrol';
    box.querySelector('p').textContent = 'The game has ended and your progress is saved. You can close this tab, or tap here to play again.';
    box.style.display = 'block';
    box.onclick = function () { location.reload(); };
    var c = document.querySelector('body > canvas');
    if (c) c.style.display = 'none';
  };
})();
