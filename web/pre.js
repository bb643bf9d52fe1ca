// Runs inside the game's script before main(). The save file and the settings live in the
// browser's IndexedDB: it is mounted at /data and read in before the game looks for its save,
// and copied out again after every file the game writes (ovalithSyncOut, called from C++).
//
// Two tabs of the page share that IndexedDB. The tab that holds the Web Lock "ovalith-data"
// (for as long as it is open) is the only one that writes it; a tab that finds it held plays on
// with its data in memory only (Module.ovalithDataHeldElsewhere, read by main()). The lock is
// asked for before main() runs: a run dependency waits for the answer.

// Asks for the lock without waiting for it; done() runs once the answer is in.
function ovalithTakeDataLock(done) {
  Module['ovalithDataHeldElsewhere'] = false;
  var locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks || !locks.request) {
    console.warn('ovalith: this browser has no Web Locks; a second tab of the game could overwrite this one\'s saves');
    done();
    return;
  }
  locks.request('ovalith-data', { ifAvailable: true }, function (lock) {
    Module['ovalithDataHeldElsewhere'] = lock === null;
    done();
    // Held until the page goes: a promise that never settles.
    return lock === null ? undefined : new Promise(function () {});
  }).catch(function (err) {
    console.warn('ovalith: the data lock could not be taken: ' + err);
    done();
  });
}

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('ovalith-lock');
  ovalithTakeDataLock(function () {
    removeRunDependency('ovalith-lock');
  });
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

// The page's score service, named by whoever runs the site in `scores.json` beside index.html
// ({"scores_url": "https://ovalith.example.org"}): the page's own file, never anything a link
// could set, since the player's token goes wherever it names. The build writes one that names
// none ({"scores_url": ""}); with that, or without the file, the game keeps its local board.
// Asked for at once, so it is in long before the game starts; main() reads
// Module.ovalithScoresUrl ('' for none). Offline, the service worker answers with the copy it
// kept from the last time.
Module['ovalithScoresUrl'] = '';
var ovalithScoresRead = (typeof fetch === 'undefined' ? Promise.resolve(null) :
  fetch('scores.json', { cache: 'no-store', redirect: 'error', credentials: 'same-origin' }).then(function (response) {
    if (response.status === 404) return null;
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  })).then(function (settings) {
    if (settings === null) return;
    if (typeof settings !== 'object' || typeof settings['scores_url'] !== 'string') {
      throw new Error('it holds no "scores_url" text');
    }
    Module['ovalithScoresUrl'] = settings['scores_url'];
  }).catch(function (err) {
    console.warn('ovalith: scores.json cannot be used (' + err + '); the game keeps its local board');
  });
Module['preRun'].push(function () {
  addRunDependency('ovalith-scores');
  ovalithScoresRead.then(function () {
    removeRunDependency('ovalith-scores');
  });
});
