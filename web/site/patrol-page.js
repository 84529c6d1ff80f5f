// The page around the game: what the browser must have, the game's command line and script from
// the page's address, and the automation object `window.patrol` that tests read:
//   patrol.log         every line the game printed (standard output and error), in order
//   patrol.dumps       each "dump" of the script, parsed (the same JSON as the desktop prints)
//   patrol.exitStatus  null while the game runs, then its exit status (as the desktop's)
//   patrol.savePending() true while a save has not reached the browser's storage yet
//   patrol.readFile(path) a file of the game's file system as bytes ("screenshot /tmp/a.png")
//   patrol.state       "loading", "running", "exited", "refused" (another tab has the profile,
//                      exit status 2 as a second copy on the desktop), "unsupported" (no WebGL 2)
//                      or "lost" (the browser took the picture away)
// Address: index.html?args=--seed%207%20--verbose&script=frames%2010%0Adump%0Aquit
//   args       the command line, split at spaces ("quotes" keep spaces)
//   script     an automation script, inline (lines separated by %0A)
//   scriptUrl  or a script file on this site, fetched
'use strict';
(function () {
  var patrol = window.patrol = {
    log: [], dumps: [], exitStatus: null, state: 'loading', reason: '',
    savePending: function () { return !!(window.Module && Module.patrolSync && Module.patrolSync.pending()); },
    readFile: function (path) { return Module.patrolReadFile(path); },
  };
  var params = new URLSearchParams(location.search);

  function notice(title, text, state) {
    patrol.state = state;
    patrol.reason = text;
    var box = document.getElementById('notice');
    box.querySelector('h1').textContent = title;
    box.querySelector('p').textContent = text;
    box.style.display = 'block';
    document.getElementById('canvas').style.display = 'none';
  }

  function splitArgs(text) {
    var out = [], re = /"([^"]*)"|(\S+)/g, m;
    while ((m = re.exec(text || ''))) out.push(m[1] !== undefined ? m[1] : m[2]);
    return out;
  }

  function line(text) {
    patrol.log.push(text);
    if (text.charAt(0) === '{') {
      try { patrol.dumps.push(JSON.parse(text)); } catch (e) { /* a log line that starts with a brace */ }
    }
  }

  function missing() {
    var probe = document.createElement('canvas');
    var gl = null;
    try { gl = probe.getContext('webgl2'); } catch (e) { gl = null; }
    if (!gl) return 'WebGL 2, which draws the game. Turn on hardware acceleration, or use a browser that has WebGL 2.';
    if (typeof WebAssembly !== 'object') return 'WebAssembly, which runs the game.';
    if (!window.indexedDB) return '';  // plays on without saving: the game says so
    return '';
  }

  function start(script) {
    var canvas = document.getElementById('canvas');
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      notice('The picture was lost', 'The browser took the game\u2019s drawing away (too many tabs, or the graphics driver restarted). Reload the page to go on; your progress is saved.', 'lost');
    });
    var args = splitArgs(params.get('args'));
    if (script !== null) args.push('--script', '/tmp/patrol-script.txt');
    window.Module = {
      canvas: canvas,
      arguments: args,
      patrolScript: script === null ? undefined : script,
      print: line,
      printErr: line,
      patrolExit: function (status) { patrol.exitStatus = status; patrol.state = 'exited'; },
      patrolStorageError: function (what, why) { line('storage: cannot ' + what + ' the saved data: ' + why); },
      onAbort: function (what) { line('abort: ' + what); patrol.exitStatus = 134; patrol.state = 'exited'; },
      preRun: [function () { patrol.state = 'running'; }],
    };
    var s = document.createElement('script');
    s.src = 'patrol.js';
    document.body.appendChild(s);
  }

  var lacking = missing();
  if (lacking) {
    notice('This browser cannot run Patrol', 'It lacks ' + lacking, 'unsupported');
    return;
  }
  // One tab per profile, as one copy of the game per data folder on the desktop: two tabs
  // would each play on their own memory of the progress and overwrite each other's saves. The
  // lock is held while this tab lives; the browser drops it with the tab, however it ends.
  function withProfileLock(go) {
    if (!navigator.locks) {
      line('page: this browser cannot tell whether another tab is playing; playing on');
      go();
      return;
    }
    navigator.locks.request('patrol-profile', {ifAvailable: true}, function (lock) {
      if (!lock) {
        line('patrol: another copy of the game is already running in this browser. Close it first.');
        notice('Patrol is already open', 'Another tab of this browser is playing Patrol on the same saved progress. ' +
               'Close that tab (or go back to it) to play here: two tabs would overwrite each other\u2019s progress.', 'refused');
        patrol.exitStatus = 2;
        return undefined;
      }
      go();
      return new Promise(function () {});
    });
  }

  withProfileLock(function () {
    var scriptUrl = params.get('scriptUrl');
    if (scriptUrl) {
      fetch(scriptUrl).then(function (r) {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      }).then(start, function (err) {
        line('error: line 0: cannot open script \'' + scriptUrl + '\': ' + err.message);
        patrol.exitStatus = 1;
        patrol.state = 'exited';
      });
    } else {
      start(params.has('script') ? params.get('script') : null);
    }
  });
})();
