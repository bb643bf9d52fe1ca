// The page's service worker: it keeps the page's files in a cache named after their contents,
// so the game opens and plays without a connection. A new build is a new cache; its worker
// installs beside the one in charge and waits (no skipWaiting, no clients.claim): it takes
// over at the next launch, once every tab of the old page is closed, never in the middle of a
// round.
//
// Only the page's own files are ever cached, and only those are answered from the cache.
// Every other request (the online board's service, under /v1/ on the page's origin or on
// another) goes to the network untouched and is never stored: a cached score or board would be
// a wrong one. The one exception is the site's own scores.json (which names that service):
// always asked of the network, and its last copy kept for when there is none, so a game opened
// offline still knows its service and queues its rounds for it.
'use strict';

const VERSION = '@VERSION@';
const CACHE = 'ovalith-' + VERSION;
const FILES = [@FILE_LIST@
];
// The site's setting, kept across versions (it is not part of the build).
const SETTINGS = 'ovalith-settings';
const SCORES = 'scores.json';

self.addEventListener('install', (event) => {
  event.waitUntil(
    Promise.all([
      caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))),
      // The site's scores.json as it is now, for a first launch offline; none is no failure.
      scoresSetting(new Request(SCORES)).catch(() => null),
    ]),
  );
});

// The old versions' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names.filter((n) => n.startsWith('ovalith-') && n !== CACHE && n !== SETTINGS).map((n) => caches.delete(n))),
    ),
  );
});

// The page's file a request asks for ('index.html' for the page itself, with or without
// ?autoplay and the like), or null for anything else.
function pageFile(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const path = url.pathname.slice(scope.pathname.length);
  return path === '' ? 'index.html' : path;
}

// scores.json: the network's answer when there is one (kept, or forgotten when the site has
// none any more), else the copy kept from the last time.
async function scoresSetting(request) {
  const kept = await caches.open(SETTINGS);
  try {
    const answer = await fetch(request.url, { cache: 'no-store', redirect: 'error', credentials: 'same-origin' });
    if (answer.ok) await kept.put(SCORES, answer.clone());
    else if (answer.status === 404) await kept.delete(SCORES);
    return answer;
  } catch (err) {
    const copy = await kept.match(SCORES);
    if (copy) return copy;
    throw err;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const file = pageFile(request);
  if (file === SCORES) {
    event.respondWith(scoresSetting(request));
    return;
  }
  // Not one of the page's files: the network's, as if there were no worker.
  if (file === null || !FILES.includes(file)) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => (await cache.match(file, { ignoreSearch: true })) || fetch(request)),
  );
});
