// The page's service worker: it keeps the page's files in a cache named after their contents,
// so the game opens and plays without a connection. A new build is a new cache; its worker
// installs beside the one in charge and waits (no skipWaiting, no clients.claim): it takes
// over at the next launch, once every tab of the old page is closed, never in the middle of a
// round.
//
// Only the page's own files are ever cached. Requests to another origin, and every request
// under /v1/ (the online board's service), go to the network untouched and are never stored:
// a cached score or board would be a wrong one.
'use strict';

const VERSION = '@VERSION@';
const CACHE = 'ovalith-' + VERSION;
const FILES = [@FILE_LIST@
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

// The old versions' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names.filter((n) => n.startsWith('ovalith-') && n !== CACHE).map((n) => caches.delete(n))),
    ),
  );
});

// Whether a request is one of the page's files; only those are answered from the cache.
function pageFile(request) {
  if (request.method !== 'GET') return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return false;
  const path = url.pathname.slice(scope.pathname.length);
  if (url.pathname.startsWith('/v1/') || path.startsWith('v1/')) return false;
  return true;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (!pageFile(request)) return;  // the network's, as if there were no worker
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      // The page itself, with or without ?autoplay and the like, is index.html.
      const url = new URL(request.url);
      const path = url.pathname.slice(new URL(self.registration.scope).pathname.length);
      const key = request.mode === 'navigate' || path === '' ? 'index.html' : path;
      const kept = FILES.includes(key) ? await cache.match(key, { ignoreSearch: true }) : undefined;
      return kept || fetch(request);
    }),
  );
});
