// Measures how long the page takes to its first frame on a slow phone link (4 Mbit/s down and
// up, 150 ms of latency, emulated by chromium through the DevTools protocol), for the page and
// for the page as it first was (scripts/web.sh --with-today: the music preloaded with the rest,
// nothing precompressed), side by side, each in a fresh window with an empty cache and no
// service worker. It reports both, their ratio, the bytes each took over the wire and the
// encodings the browser was sent, and the steps of the loading line; it measures, it asserts
// nothing (the bytes counted go on after the first frame, while the music comes).
//
// Usage: node firstframe.mjs PAGE_FOLDER TODAY_PAGE_FOLDER [RUNS]   (default 1 run of each)
// OVALITH_CHROMIUM: the browser (default: chromium on PATH).

import { findChromium, launch, serve } from './browser.mjs';

const [page, today] = process.argv.slice(2, 4);
const runs = Number(process.argv[4] || 1);
if (!page || !today || !(runs >= 1)) {
  console.error('usage: node firstframe.mjs PAGE_FOLDER TODAY_PAGE_FOLDER [RUNS]');
  process.exit(2);
}
const executablePath = findChromium();
if (!executablePath) {
  console.error('firstframe.mjs: no chromium on PATH; set OVALITH_CHROMIUM');
  process.exit(2);
}

const LINK = { offline: false, latency: 150, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 };

async function firstFrame(browser, url) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, serviceWorkers: 'block' });
  try {
    const tab = await context.newPage();
    const cdp = await context.newCDPSession(tab);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', LINK);
    const names = new Map();
    const encodings = {};
    let bytes = 0;
    cdp.on('Network.responseReceived', (e) => {
      const name = new URL(e.response.url).pathname.replace(/^\//, '') || 'index.html';
      names.set(e.requestId, name);
      const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      encodings[name] = headers['content-encoding'] || 'identity';
    });
    cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
    const status = [];
    await tab.exposeFunction('ovalithSawStatus', (text) => status.push(text));
    await tab.addInitScript(() => {
      new MutationObserver(() => window.ovalithSawStatus(document.getElementById('status').textContent)).observe(document, {
        subtree: true, childList: true, characterData: true,
      });
    });
    await tab.goto(url, { waitUntil: 'commit' });
    await tab.waitForFunction(() => window.ovalithFirstFrameAt !== undefined, null, { timeout: 180000, polling: 50 });
    const ms = await tab.evaluate(() => window.ovalithFirstFrameAt);
    const shown = [...new Set(status.filter((t) => /%/.test(t)))];
    return { ms, bytes, encodings, loadingLine: shown };
  } finally {
    await context.close();
  }
}

const browser = await launch(executablePath);
const version = browser.version();
const results = { now: [], today: [] };
const servers = [];
try {
  const nowServed = await serve(page);
  const todayServed = await serve(today);
  servers.push(nowServed.server, todayServed.server);
  for (let i = 0; i < runs; ++i) {
    results.today.push(await firstFrame(browser, todayServed.url));
    results.now.push(await firstFrame(browser, nowServed.url));
  }
} finally {
  await browser.close();
  for (const s of servers) s.kill();
}
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const now = median(results.now.map((r) => r.ms));
const then = median(results.today.map((r) => r.ms));
const kib = (b) => `${(b / 1024).toFixed(0)} KiB`;
console.log(`first frame on 4 Mbit/s with 150 ms latency (chromium ${version}, median of ${runs}):`);
console.log(`  today's page (music preloaded, nothing compressed): ${(then / 1000).toFixed(2)} s, ${kib(results.today[0].bytes)} over the wire`);
console.log(`  this page:                                        ${(now / 1000).toFixed(2)} s, ${kib(results.now[0].bytes)} over the wire`);
console.log(`  ratio ${(now / then).toFixed(3)} (the goal: under 0.4)`);
console.log(`  encodings sent: ${JSON.stringify(results.now[0].encodings)}`);
const line = results.now[0].loadingLine;
console.log(`  loading line: ${line.length} steps, ${line.slice(0, 3).join(', ')} ... ${line.slice(-3).join(', ')}`);
const brief = (list) => list.map(({ loadingLine, ...rest }) => ({ ...rest, loadingSteps: loadingLine.length }));
console.log(JSON.stringify({ nowMs: now, todayMs: then, ratio: now / then, now: brief(results.now), today: brief(results.today) }));
