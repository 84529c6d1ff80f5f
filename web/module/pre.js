// Runs inside the game's module before main(): the data folder is mounted on IndexedDB and
// read back from it before the game starts, so the saves of the last visit are there.
// The page (web/site/patrol-page.js) owns everything else; this file only touches Module.
Module.preRun = Module.preRun || [];
// Without IndexedDB (a browser that refuses it outright) the folder stays in memory: the game
// plays on and says that progress is not being saved.
Module.patrolStorage = typeof indexedDB !== 'undefined' && indexedDB !== null;
Module.preRun.push(function () {
  FS.mkdir('/data');
  if (!Module.patrolStorage) {
    Module.patrolStorageFailed = 'no IndexedDB';
    if (Module.patrolStorageError) Module.patrolStorageError('load', Module.patrolStorageFailed);
  } else {
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('patrol-data');
    FS.syncfs(true, function (err) {
      if (err) {
        Module.patrolStorageFailed = String(err && err.message || err);
        if (Module.patrolStorageError) Module.patrolStorageError('load', Module.patrolStorageFailed);
      }
      removeRunDependency('patrol-data');
    });
  }
  if (Module.patrolScript !== undefined) FS.writeFile('/tmp/patrol-script.txt', Module.patrolScript);
});
// A commit of the data folder to IndexedDB, asked for by the game after every save
// (Backend_Web.cpp). One sync at a time; a save made while one runs is synced right after it.
Module.patrolSync = (function () {
  var running = false, again = false, retryTimer = null;
  function start() {
    if (!Module.patrolStorage) return;  // nowhere to keep it: the notice stays up
    running = true;
    again = false;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) {
        Module.patrolStorageFailed = String(err && err.message || err);
        if (!retryTimer) retryTimer = setTimeout(function () { retryTimer = null; start(); }, 1000);
      } else {
        Module.patrolStorageFailed = '';
        if (again) start();
      }
    });
  }
  return {
    request: function () { if (running) again = true; else if (!retryTimer) start(); },
    pending: function () { return running || again || retryTimer !== null; },
  };
})();
Module.patrolStorageFailed = '';
// A file of the page's file system (a "screenshot FILE" of the script, a save), for automation.
Module.patrolReadFile = function (path) { return FS.readFile(path); };
