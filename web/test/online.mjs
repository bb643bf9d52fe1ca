// The page and its online board, in Debian's headless chromium. The page and its score service
// share one origin here, as behind the site's reverse proxy: this script serves the page's
// files and passes /v1/ on to the service (or to answers of its own that go wrong on purpose).
//
//   1. The page's transport (the browser's fetch), through its test hook: the token sent and no
//      cookie, bytes both ways, Retry-After and X-Ovalith-Repeat read, a redirect refused and
//      never followed, an answer over the cap cut off, a hanging service timed out while the
//      frames go on, one request at a time in the order sent, Finish dropping what is left,
//      nothing kept by the browser's cache or the service worker.
//   2. The page's hidden text field: it takes the focus while the game wants the keyboard,
//      what is typed (a phone's composed words too) reaches the frames once, a space typed there
//      is no tap, Enter and Backspace arrive, and it lets go when the wish ends.
//   3. A new version of the page's files: the running page stays on its version in the middle
//      of a round, and the next launch is on the new one.
//   4. With Redis and ovalith-server on loopback (when the page has the online client: its
//      state dump has `online`): sign-in by touch, a round played by touch on the board of the
//      page and of the API with its score, signed in again after a reload, a redirect refused
//      with nothing stored changed, and a round finished offline queued and sent once the
//      network is back.
//
// Usage: node online.mjs PAGE_FOLDER NATIVE_BUILD
// OVALITH_CHROMIUM: the browser (default: chromium on PATH).

import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {
  autoplay,
  centreOf,
  dismissPrompts,
  findChromium,
  launch,
  readData,
  sleep,
  started,
  state,
  touch,
  until,
} from './browser.mjs';
import { startService } from './service.mjs';

const [page, nativeBuild] = process.argv.slice(2);
if (!page || !nativeBuild) {
  console.error('usage: node online.mjs PAGE_FOLDER NATIVE_BUILD');
  process.exit(2);
}

const failures = [];
let passed = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (ok) ++passed;
  else failures.push(what);
};

// ---------------------------------------------------------------------------------------------
// The site: the page's files from `folder`, /v1/ passed on to `upstream` (or redirected), and
// the answers of /fake/ that the transport's checks ask for. Every request is noted in `seen`.

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ogg': 'audio/ogg',
};
const ALL_BYTES = Buffer.from(Array.from({ length: 256 }, (_, i) => i));

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

async function startSite() {
  const site = {
    folder: '',
    upstream: '',
    v1: 'pass',  // 'pass' to the service, or 'redirect' elsewhere
    seen: [],
    slowActive: 0,
    slowMostActive: 0,
    hanging: [],
    trapHits: 0,
  };
  // Where a redirect points: nothing may ever arrive here.
  const trap = http.createServer((req, res) => {
    ++site.trapHits;
    res.end('stolen');
  });
  const trapPort = await listen(trap);
  const trapUrl = `http://127.0.0.1:${trapPort}/stolen`;

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://site');
    const parts = [];
    req.on('data', (b) => parts.push(b));
    req.on('end', () => {
      const body = Buffer.concat(parts);
      site.seen.push({ method: req.method, path: url.pathname, search: url.search, headers: req.headers, body });
      if (url.pathname.startsWith('/v1/')) return v1(req, res, url, body);
      if (url.pathname.startsWith('/fake/')) return fake(req, res, url, body);
      return file(res, url);
    });
  });

  function file(res, url) {
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const full = path.join(site.folder, name);
    if (!full.startsWith(site.folder + path.sep)) return res.writeHead(404).end();
    let bytes;
    try {
      if (!statSync(full).isFile()) throw new Error('no file');
      bytes = readFileSync(full);
    } catch {
      return res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
      'Content-Length': bytes.length,
      'Cache-Control': 'no-cache',
    });
    res.end(bytes);
  }

  function v1(req, res, url, body) {
    if (site.v1 === 'redirect') return res.writeHead(302, { Location: trapUrl }).end();
    if (!site.upstream) return res.writeHead(503, { 'Retry-After': '5' }).end('{"error":"no service"}');
    const up = new URL(site.upstream);
    const headers = { ...req.headers, host: up.host, 'content-length': body.length };
    const forward = http.request({ host: up.hostname, port: up.port, path: url.pathname + url.search, method: req.method, headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    forward.on('error', () => res.writeHead(502).end('{"error":"the service is down"}'));
    forward.end(body);
  }

  function fake(req, res, url, body) {
    const route = url.pathname.slice('/fake/'.length);
    const q = url.searchParams;
    switch (route) {
      case 'bytes':
        return res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(ALL_BYTES);
      case 'echo':
        return res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(body);
      case 'limited':
        return res
          .writeHead(429, { 'Content-Type': 'application/json', 'Retry-After': '7', 'X-Ovalith-Repeat': 'true' })
          .end('{"error":"too many requests; try again later"}');
      case 'broken':
        return res.writeHead(500, { 'Content-Type': 'application/json' }).end('{"error":"internal error"}');
      case 'redirect':
        return res.writeHead(302, { Location: trapUrl }).end();
      case 'cacheable':
        return res.writeHead(200, { 'Cache-Control': 'public, max-age=3600', 'Content-Type': 'text/plain' }).end('kept?');
      case 'size': {
        // n bytes, declared or (chunked) not.
        const n = Number(q.get('n'));
        const declared = q.get('declared') === '1';
        res.writeHead(200, declared ? { 'Content-Length': n } : { 'Content-Type': 'application/octet-stream' });
        const piece = Buffer.alloc(64 * 1024, 0x61);
        let left = n;
        const more = () => {
          while (left > 0) {
            const part = piece.subarray(0, Math.min(piece.length, left));
            left -= part.length;
            if (!res.write(part)) return res.once('drain', more);
          }
          res.end();
        };
        res.on('error', () => {});
        return more();
      }
      case 'hang':
        site.hanging.push(res);
        return undefined;
      case 'slow': {
        ++site.slowActive;
        site.slowMostActive = Math.max(site.slowMostActive, site.slowActive);
        return setTimeout(() => {
          --site.slowActive;
          res.writeHead(200, { 'Content-Type': 'text/plain' }).end(q.get('tag') || '');
        }, Number(q.get('ms')) || 0);
      }
      default:
        return res.writeHead(404).end();
    }
  }

  const port = await listen(server);
  site.url = `http://127.0.0.1:${port}/`;
  site.origin = `http://127.0.0.1:${port}`;
  site.close = () => {
    for (const res of site.hanging) res.destroy();
    server.closeAllConnections();
    trap.closeAllConnections();
    server.close();
    trap.close();
  };
  return site;
}

// A copy of the page's files (without the precompressed ones, which this site does not send).
function copyPage(into, extra = {}) {
  cpSync(page, into, { recursive: true, filter: (from) => !/\.(br|gz)$/.test(from) });
  for (const [name, text] of Object.entries(extra)) writeFileSync(path.join(into, name), text);
  return into;
}

// ---------------------------------------------------------------------------------------------
// The page.


// Play touched, the demo to `atLeast`, then touches until a miss; the continue declined.
async function playARound(tab, atLeast) {
  await dismissPrompts(tab);
  await touch(tab, 'playButton');
  let s = await until(tab, (x) => x.screens.hud && !x.screens.mainMenu, 5000);
  await autoplay(tab, true);
  s = await until(tab, (x) => x.score.CurrentScore >= atLeast, 60000);
  await autoplay(tab, false);
  s = await until(tab, (x) => !x.controller.isAnimationRunning, 3000);
  const box = await tab.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  for (let i = 0; i < 40 && !s.screens.continue && !s.screens.gameOver; ++i) {
    await tab.touchscreen.tap(box.left + box.width / 2, box.top + box.height * 0.7);
    s = await until(tab, (x) => x.screens.continue || x.screens.gameOver, 400);
  }
  await tab.keyboard.press('Escape');
  s = await until(tab, (x) => x.screens.gameOver, 5000);
  await sleep(1200);
  return state(tab);
}

// ---------------------------------------------------------------------------------------------
// 1. The transport.

async function fetchRun(tab, requests, limits = {}) {
  return tab.evaluate(
    ([base, r, l]) => Module.ccall('ovalith_test_fetch', 'number', ['string', 'string', 'string'], [base, JSON.stringify(r), JSON.stringify(l)]),
    [new URL(tab.url()).origin, requests, limits],
  );
}
const fetchAnswers = (tab, run) =>
  tab.evaluate((r) => JSON.parse(Module.ccall('ovalith_test_fetch_answers', 'string', ['number'], [r])), run);
async function answersOf(tab, run, count, ms = 15000) {
  const end = Date.now() + ms;
  let got = await fetchAnswers(tab, run);
  while (got.length < count && Date.now() < end) {
    await sleep(50);
    got = await fetchAnswers(tab, run);
  }
  return got;
}
async function send(tab, request, limits) {
  const run = await fetchRun(tab, [request], limits);
  return (await answersOf(tab, run, 1))[0] || { status: -1, failure: 'no answer came' };
}
const hexOf = (buffer) => Buffer.from(buffer).toString('hex');

async function transportChecks(site, tab) {
  await tab.evaluate(() => {
    document.cookie = 'session=not-for-the-service; path=/';
  });
  const since = () => site.seen.length;

  let mark = since();
  let a = await send(tab, { method: 'GET', target: '/fake/bytes', bearer: 'token-of-the-player' });
  const asked = site.seen.slice(mark).find((r) => r.path === '/fake/bytes');
  check(a.status === 200 && a.bodyHex === hexOf(ALL_BYTES) && a.failure === '' && !a.insideCall,
    `a GET gets its 256 bytes whole, later than the call (status ${a.status}, ${a.bodyHex.length / 2} bytes)`);
  check(asked && asked.headers.authorization === 'Bearer token-of-the-player' && !asked.headers.cookie && !asked.headers.referer,
    `the token goes as a bearer, and neither the page's cookie nor its address goes with it (${JSON.stringify(asked && { auth: asked.headers.authorization, cookie: asked.headers.cookie, referer: asked.headers.referer })})`);

  mark = since();
  a = await send(tab, { method: 'POST', target: '/fake/echo', bodyHex: hexOf(ALL_BYTES), contentType: 'application/octet-stream' });
  const posted = site.seen.slice(mark).find((r) => r.path === '/fake/echo');
  check(a.status === 200 && a.bodyHex === hexOf(ALL_BYTES) && posted && hexOf(posted.body) === hexOf(ALL_BYTES) &&
    posted.headers['content-type'] === 'application/octet-stream' && !posted.headers.authorization,
    'a POST sends its bytes as they are, with their type and no token when it has none');

  a = await send(tab, { method: 'GET', target: '/fake/limited' });
  check(a.status === 429 && a.retryAfter === 7 && a.repeat === true && Buffer.from(a.bodyHex, 'hex').toString().includes('too many'),
    `Retry-After and X-Ovalith-Repeat are read (status ${a.status}, retryAfter ${a.retryAfter}, repeat ${a.repeat})`);
  a = await send(tab, { method: 'GET', target: '/fake/bytes' });
  check(a.retryAfter === -1 && a.repeat === false, 'an answer without them has none');
  a = await send(tab, { method: 'GET', target: '/fake/broken' });
  check(a.status === 500 && a.failure === '', 'a 500 is an answer with its status, not a failure');

  a = await send(tab, { method: 'GET', target: '/fake/redirect', bearer: 'token-of-the-player' });
  check(a.status === 0 && a.failure.length > 0 && !a.failure.includes('\n') && site.trapHits === 0,
    `a redirect is refused in one line and never followed (trap hits ${site.trapHits}): ${a.failure}`);

  const cap = { maxBytes: 1024 * 1024 };
  a = await send(tab, { method: 'GET', target: '/fake/size?n=1048576' }, cap);
  check(a.status === 200 && a.bodyHex.length === 2 * 1048576, `an answer of exactly the cap arrives whole (${a.bodyHex.length / 2} bytes)`);
  a = await send(tab, { method: 'GET', target: '/fake/size?n=1048577' }, cap);
  check(a.status === 0 && a.bodyHex === '' && /bytes/.test(a.failure), `one byte over the cap, sent in pieces, is cut off: ${a.failure}`);
  a = await send(tab, { method: 'GET', target: '/fake/size?n=2097152&declared=1' }, cap);
  check(a.status === 0 && a.bodyHex === '' && /2097152/.test(a.failure), `a declared 2 MiB answer is refused at once: ${a.failure}`);

  const framesBefore = (await state(tab)).frame;
  a = await send(tab, { method: 'GET', target: '/fake/hang' }, { connectMs: 200, readMs: 300 });
  const framesAfter = (await state(tab)).frame;
  check(a.status === 0 && /500 ms/.test(a.failure), `a service that never answers is given up on: ${a.failure}`);
  check(framesAfter > framesBefore + 5, `the frames go on while it hangs (${framesAfter - framesBefore} frames)`);

  // One at a time, in the order sent: the first is the slowest.
  site.slowMostActive = 0;
  const run = await fetchRun(tab, [
    { method: 'GET', target: '/fake/slow?ms=400&tag=first' },
    { method: 'GET', target: '/fake/slow?ms=0&tag=second' },
    { method: 'GET', target: '/fake/slow?ms=0&tag=third' },
  ]);
  const ordered = await answersOf(tab, run, 3);
  const tags = ordered.map((x) => `${x.index}:${Buffer.from(x.bodyHex, 'hex').toString()}`).join(',');
  check(tags === '0:first,1:second,2:third' && site.slowMostActive === 1,
    `requests go one at a time, answered in the order sent (${tags}; at most ${site.slowMostActive} at once)`);

  // Finish drops what is in flight and what waits, at once.
  const hangsBefore = site.hanging.length;
  const dropping = await fetchRun(tab, [{ method: 'GET', target: '/fake/hang' }, { method: 'GET', target: '/fake/bytes' }], { connectMs: 20000 });
  await tab.waitForFunction((n) => true, hangsBefore);
  for (let i = 0; i < 50 && site.hanging.length === hangsBefore; ++i) await sleep(50);
  await tab.evaluate((r) => Module.ccall('ovalith_test_fetch_finish', null, ['number'], [r]), dropping);
  const dropped = await fetchAnswers(tab, dropping);
  await sleep(500);
  const later = await fetchAnswers(tab, dropping);
  check(dropped.length === 2 && dropped.every((x) => x.status === 0 && x.insideCall && /dropped/.test(x.failure)) && later.length === 2,
    `Finish drops the request in flight and the one waiting, each told once (${JSON.stringify(dropped.map((x) => x.failure))})`);

  // Neither the browser's cache nor the service worker keeps an answer.
  mark = since();
  await send(tab, { method: 'GET', target: '/fake/cacheable' });
  await send(tab, { method: 'GET', target: '/fake/cacheable' });
  const hits = site.seen.slice(mark).filter((r) => r.path === '/fake/cacheable').length;
  check(hits === 2, `an answer the service calls cacheable is asked for again each time (${hits} of 2 reached the site)`);
}

// Everything the page's caches hold, by cache.
const cachedEntries = (tab) =>
  tab.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = (await cache.keys()).map((r) => new URL(r.url).pathname);
    }
    return out;
  });

// ---------------------------------------------------------------------------------------------
// 2. The hidden text field.

async function typingChecks(tab, cdp) {
  const typing = () => tab.evaluate(() => JSON.parse(Module.ccall('ovalith_test_typing', 'string', [], [])));
  const focused = () => tab.evaluate(() => document.activeElement && document.activeElement.id);
  const want = (on) => tab.evaluate((v) => Module.ccall('ovalith_test_want_text', null, ['number'], [v]), on ? 1 : 0);
  await dismissPrompts(tab);
  const menu = await state(tab);
  await typing();  // what came before
  check((await focused()) !== 'typing', 'the hidden field has no focus while nothing wants the keyboard');
  await want(true);
  await sleep(200);
  check((await focused()) === 'typing', 'it takes the focus once the game wants the keyboard');
  await tab.keyboard.type('Ab c');
  await sleep(300);
  let t = await typing();
  let s = await state(tab);
  check(t.typed === 'Ab c' && t.backspaces === 0 && !t.enter, `what is typed reaches the frames once (${JSON.stringify(t)})`);
  check(menu.screens.mainMenu && s.screens.mainMenu && !s.screens.hud, 'a space typed there is no tap: the menu stays');
  await tab.keyboard.press('Backspace');
  await sleep(150);
  await tab.keyboard.press('Backspace');
  await sleep(300);
  t = await typing();
  check(t.typed === '' && t.backspaces === 2, `two backspaces arrive as two (${JSON.stringify(t)})`);
  // A phone's keyboard composes a word, then commits it.
  for (const text of ['h', 'he', 'hel']) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    await sleep(50);
  }
  await cdp.send('Input.insertText', { text: 'help' });
  await sleep(300);
  t = await typing();
  check(t.typed === 'help' && t.backspaces === 0, `a composed word arrives as the word (${JSON.stringify(t)})`);
  // More backspaces than anything typed in this field: the field's start gives each one.
  for (let i = 0; i < 12; ++i) await tab.keyboard.press('Backspace');
  await sleep(300);
  t = await typing();
  check(t.typed === '' && t.backspaces === 12, `twelve backspaces, past the text typed here, arrive as twelve (${JSON.stringify(t)})`);
  await tab.keyboard.press('Enter');
  await sleep(300);
  t = await typing();
  check(t.enter === true && t.typed === '', 'Enter arrives');
  await want(false);
  await sleep(200);
  check((await focused()) !== 'typing', 'the field lets go when the wish ends');
  await tab.keyboard.type('zz');
  await sleep(300);
  t = await typing();
  check(t.typed === '' && !t.focused, 'keys after that are not typing');
}

// ---------------------------------------------------------------------------------------------
// 3. A new version of the page.

async function versionChecks(browser, site, folders) {
  const a = copyPage(path.join(folders, 'a'), { 'scores.json': JSON.stringify({ scores_url: site.origin }) });
  site.folder = a;
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  try {
    let tab = await context.newPage();
    await tab.goto(site.url);
    await started(tab);
    await tab.evaluate(() => navigator.serviceWorker.ready);
    // The second load is the one the worker answers.
    await tab.reload();
    await started(tab);
    const controlled = await tab.evaluate(() => !!navigator.serviceWorker.controller);
    check(controlled, 'version A: the page is in its service worker\'s hands');
    const scoresUrl = () => tab.evaluate(() => Module.ovalithScoresUrl);
    check((await scoresUrl()) === site.origin, `the site's scores.json names the page's service (${await scoresUrl()})`);
    // Offline, the worker's copy of scores.json still names it.
    await context.setOffline(true);
    await tab.reload();
    await started(tab);
    check((await scoresUrl()) === site.origin, `opened offline, the page still knows its service (${await scoresUrl()})`);
    await context.setOffline(false);
    const cachesA = Object.keys(await cachedEntries(tab)).filter((n) => n !== 'ovalith-settings');
    await dismissPrompts(tab);
    await touch(tab, 'playButton');
    let s = await until(tab, (x) => x.screens.hud, 5000);
    await autoplay(tab, true);
    s = await until(tab, (x) => x.score.CurrentScore >= 2, 30000);
    const roundFrame = s.frame;

    // Version B: other files, another worker.
    // B's site names no service any more.
    const b = copyPage(path.join(folders, 'b'));
    rmSync(path.join(b, 'scores.json'));
    const index = readFileSync(path.join(b, 'index.html'), 'utf8').replace('<head>', '<head>\n<!-- version B -->');
    writeFileSync(path.join(b, 'index.html'), index);
    const worker = readFileSync(path.join(b, 'sw.js'), 'utf8').replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-b'");
    writeFileSync(path.join(b, 'sw.js'), worker);
    site.folder = b;
    const update = await tab.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const end = Date.now() + 20000;
      while (Date.now() < end && !(registration.waiting && registration.waiting.state === 'installed')) await new Promise((r) => setTimeout(r, 100));
      const answered = await (await fetch('index.html')).text();
      return { waiting: !!registration.waiting, answeredB: answered.includes('version B'), pageB: document.documentElement.outerHTML.includes('version B') };
    });
    s = await state(tab);
    await autoplay(tab, false);
    check(update.waiting, 'version B is found and installed beside A, waiting');
    check(!update.pageB && !update.answeredB, 'the running page stays on A: its worker still answers with A\'s files');
    check(s.screens.hud && !s.controller.isGameOver && s.frame > roundFrame && s.score.CurrentScore >= 2,
      `the round goes on meanwhile (score ${s.score.CurrentScore}, frame ${roundFrame} to ${s.frame})`);

    // The next launch: every tab of A closed, the page opened again.
    await tab.close();
    let onB = false;
    for (let attempt = 0; attempt < 10 && !onB; ++attempt) {
      await sleep(500);
      tab = await context.newPage();
      await tab.goto(site.url);
      await started(tab);
      onB = await tab.evaluate(() => document.documentElement.outerHTML.includes('version B'));
      if (!onB) await tab.close();
    }
    check(onB, 'the next launch is on version B');
    const keptScores = await tab.evaluate(async () => !!(await (await caches.open('ovalith-settings')).match('scores.json')));
    check((await tab.evaluate(() => Module.ovalithScoresUrl)) === '' && !keptScores,
      'a site without scores.json names no service, and the kept copy is forgotten');
    const left = Object.keys(await cachedEntries(tab)).filter((n) => n !== 'ovalith-settings');
    check(left.length === 1 && !cachesA.includes(left[0]), `only B's files are kept now (${cachesA} then ${left})`);
  } finally {
    await context.close();
  }
}

// ---------------------------------------------------------------------------------------------
// 4. The online board, against the real service.

// The board's rows as drawn: [rank, name, score], the top and the rows around the player.
const rowsIn = (s) => [...((s.leaderboard && s.leaderboard.rows) || []), ...((s.leaderboard && s.leaderboard.around) || [])];
const shows = (s, rank, score) => rowsIn(s).some((r) => r[0] === rank && r[2] === score);

// What the online client keeps: account.json and every round waiting in online-queue/.
const stored = (tab) =>
  tab.evaluate(() => {
    const out = {};
    const read = (p) => {
      try {
        return Array.from(FS.readFile(p)).join(',');
      } catch {
        return null;
      }
    };
    out['account.json'] = read('/data/account.json');
    try {
      for (const n of FS.readdir('/data/online-queue')) if (n[0] !== '.') out['online-queue/' + n] = read('/data/online-queue/' + n);
    } catch {
      // no queue yet
    }
    return out;
  });

async function onlineChecks(browser, site, folders) {
  const service = await startService(nativeBuild);
  console.log(`  score service at ${service.url}, board ${service.board}`);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const said = [];
  try {
    site.upstream = service.url;
    site.v1 = 'pass';
    site.folder = copyPage(path.join(folders, 'online'), { 'scores.json': JSON.stringify({ scores_url: site.origin }) + '\n' });
    let tab = await context.newPage();
    tab.on('console', (m) => said.push(m.text()));
    await tab.goto(site.url);
    await started(tab);
    let s = await state(tab);
    check(s.online && s.online.signedIn === false, `a new player is not signed in (${JSON.stringify(s.online)})`);
    await dismissPrompts(tab);

    // Signed in from the board's button, by touch.
    await touch(tab, 'leaderboardButton');
    s = await until(tab, (x) => x.online.signedIn, 15000);
    const account = JSON.parse((await readData(tab, 'account.json')) || '{}');
    check(s.online.signedIn && /^[0-9a-f]{32}$/.test(account.player || '') && typeof account.token === 'string',
      `the podium signs in; account.json keeps the player ${account.player}`);
    check(!JSON.stringify(s).includes(account.token), 'the token is nowhere in the state dump');
    check(!said.some((line) => account.token && line.includes(account.token)), 'nor in the console');
    await sleep(500);
    if (s.leaderboard.showing) {
      await touch(tab, 'leaderboardClose');
      await until(tab, (x) => !x.leaderboard.showing, 3000);
      await sleep(500);
    }

    // A round by touch, on the board of the API and of the page.
    const over = await playARound(tab, 3);
    const score = over.score.CurrentScore;
    s = await until(tab, (x) => x.online.queued === 0 && x.online.lastAnswer, 20000);
    const top = await (await fetch(`${service.url}/v1/boards/${service.board}?span=day&limit=10`)).json();
    const row = (top.rows || []).find((r) => r.player === account.player);
    check(row && row.score === score, `the round's ${score} is on today's board of the API (${JSON.stringify(row)})`);
    await tab.keyboard.press('Escape');
    await until(tab, (x) => x.screens.mainMenu, 5000);
    await dismissPrompts(tab);
    await touch(tab, 'leaderboardButton');
    s = await until(tab, (x) => shows(x, 1, score), 15000);
    check(shows(s, 1, score), `the page's board shows it: #1 with ${score} (${JSON.stringify(rowsIn(s))})`);
    if (s.leaderboard.showing) {
      await touch(tab, 'leaderboardClose');
      await until(tab, (x) => !x.leaderboard.showing, 3000);
    }

    // A reload keeps the player signed in.
    await tab.reload();
    await started(tab);
    s = await until(tab, (x) => x.online.signedIn, 15000);
    const again = JSON.parse((await readData(tab, 'account.json')) || '{}');
    check(s.online.signedIn && again.player === account.player, 'after a reload the player is signed in again, the same one');

    // A redirect from the service: refused in one line, and nothing stored changes.
    const storedBefore = await stored(tab);
    const answerBefore = JSON.stringify(s.online.lastAnswer);
    site.v1 = 'redirect';
    await dismissPrompts(tab);
    await touch(tab, 'leaderboardButton');
    s = await until(tab, (x) => JSON.stringify(x.online.lastAnswer) !== answerBefore, 15000);
    const storedAfter = await stored(tab);
    const line = JSON.stringify(s.online.lastAnswer);
    check(s.online.lastAnswer && s.online.lastAnswer.status === 0 && !String(s.online.lastAnswer.failure).includes('\n') && site.trapHits === 0,
      `a redirect is refused in one line, never followed: ${line}`);
    check(JSON.stringify(storedAfter) === JSON.stringify(storedBefore) && s.online.signedIn,
      `nothing stored changes (${Object.keys(storedBefore)}) and the player stays signed in`);
    site.v1 = 'pass';
    if (s.leaderboard.showing) {
      await touch(tab, 'leaderboardClose');
      await until(tab, (x) => !x.leaderboard.showing, 3000);
    }

    // Offline, a round is queued; back online, it is sent.
    const bestBefore = s.score.TopScore;
    await context.setOffline(true);
    const offline = await playARound(tab, bestBefore + 2);
    s = await until(tab, (x) => x.online.queued >= 1, 10000);
    check(offline.score.CurrentScore > bestBefore && s.online.queued >= 1 && s.online.signedIn,
      `offline, the round of ${offline.score.CurrentScore} waits in the queue (${s.online.queued}), still signed in`);
    // Opened again offline (from the service worker), the queue and the service are still there.
    const queued = s.online.queued;
    await tab.reload();
    await started(tab);
    s = await until(tab, (x) => x.online.signedIn && x.online.queued === queued, 10000);
    check(s.online.signedIn && s.online.queued === queued && (await tab.evaluate(() => Module.ovalithScoresUrl)) === site.origin,
      `opened again offline, the page is signed in with ${s.online.queued} round(s) still queued`);
    await context.setOffline(false);
    await until(tab, (x) => x.screens.mainMenu, 5000);
    await dismissPrompts(tab);
    await touch(tab, 'leaderboardButton');
    s = await until(tab, (x) => x.online.queued === 0, 60000);
    const all = await (await fetch(`${service.url}/v1/boards/${service.board}?span=all&limit=10`)).json();
    const best = (all.rows || []).find((r) => r.player === account.player);
    check(s.online.queued === 0 && best && best.score === offline.score.CurrentScore,
      `back online, it is sent: the all-time best is ${best && best.score} (played ${offline.score.CurrentScore})`);
    const kept = Object.values(await cachedEntries(tab)).flat();
    const served = site.seen.filter((r) => r.path.startsWith('/v1/')).length;
    check(served > 0 && !kept.some((p) => p.startsWith('/v1/')), `none of the service's ${served} answers is kept by the service worker`);
  } finally {
    await context.close();
    site.upstream = '';
    await service.stop();
  }
}

// ---------------------------------------------------------------------------------------------

const executablePath = findChromium();
if (!executablePath) {
  console.error('online.mjs: no chromium on PATH; set OVALITH_CHROMIUM');
  process.exit(2);
}
const began = Date.now();
const folders = mkdtempSync(path.join(os.tmpdir(), 'ovalith-web-online-'));
const site = await startSite();
const browser = await launch(executablePath);
const errors = [];
try {
  site.folder = copyPage(path.join(folders, 'plain'));
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const tab = await context.newPage();
  tab.on('pageerror', (e) => errors.push(String(e)));
  await tab.goto(site.url);
  await started(tab);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  const s = await state(tab);
  const named = await tab.evaluate(() => Module.ovalithScoresUrl);
  check(named === '' && (!s.online || s.online.signedIn === false), `the build's scores.json names no service: the page keeps its local board (${JSON.stringify(named)})`);

  console.log('the transport');
  await transportChecks(site, tab);
  const kept = await cachedEntries(tab);
  const stray = Object.values(kept).flat().filter((p) => p.startsWith('/fake/') || p.startsWith('/v1/'));
  check(Object.keys(kept).length > 0 && stray.length === 0, `the service worker keeps none of those answers (${Object.keys(kept)}; stray: ${stray})`);

  console.log('the hidden text field');
  await typingChecks(tab, await context.newCDPSession(tab));
  await context.close();

  console.log('a new version of the page');
  await versionChecks(browser, site, folders);

  if ('online' in s) {
    console.log('the online board');
    await onlineChecks(browser, site, folders);
  } else {
    console.log('SKIP the online board against the service: this page has no online client (its dump has no "online")');
  }
  check(errors.length === 0, `no errors on the page${errors.length ? ': ' + errors.join(' | ') : ''}`);
} catch (e) {
  check(false, `the test ran to its end (${e && e.stack ? e.stack : e})`);
} finally {
  await browser.close();
  site.close();
  rmSync(folders, { recursive: true, force: true });
}
console.log(`${((Date.now() - began) / 1000).toFixed(1)} s; ${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
