// Runs inside the game's script before main(). The save file and the settings live in the
// browser's IndexedDB: it is mounted at /data and read in before the game looks for its save,
// and copied out again after every file the game writes (ovalithSyncOut, called from C++).

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('ovalith-data');
  FS.syncfs(true, function (err) {
    // Without storage (a private window that refuses IndexedDB) the game still plays; it just
    // starts fresh each time.
    if (err) console.warn('ovalith: saved data could not be read: ' + err);
    removeRunDependency('ovalith-data');
  });
});

// One copy out at a time; writes that arrive meanwhile are covered by one more copy after it.
Module['ovalithSyncOut'] = (function () {
  var running = false;
  var again = false;
  function run() {
    running = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('ovalith: saved data could not be stored: ' + err);
      running = false;
      if (again) {
        again = false;
        run();
      }
    });
  }
  return function () {
    if (running) {
      again = true;
      return;
    }
    run();
  };
})();
