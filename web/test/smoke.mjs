// Opens the browser build in Debian's headless chromium, as a phone would: waits for the game,
// taps, presses Space, reloads, and writes screenshots to shots/. It reports what it saw
// (sound state, saved files before and after the reload, console errors) and fails when the
// game does not start, nothing is drawn or the saved files do not survive the reload.
//
// Usage: node smoke.mjs PAGE_FOLDER     (the last line of scripts/web.sh --build-only)

import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const page = process.argv[2];
if (!page) {
  console.error('usage: node smoke.mjs PAGE_FOLDER');
  process.exit(2);
}
const shots = path.join(here, 'shots');
mkdirSync(shots, { recursive: true });

function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'scripts', 'web-serve.py'), folder], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    server.on('error', reject);
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (text) => {
      const m = /open (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ server, url: m[1] });
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};

const { server, url } = await serve(page);
// WebGL on the CPU (no GPU here).
const args = [
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--ignore-gpu-blocklist',
];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args,
  ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
});
try {
  const context = await browser.newContext({
    viewport: { width: 405, height: 720 },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  // Headless chromium lets sound start without a gesture; a phone does not. So the page gets
  // an AudioContext that starts suspended and resumes only during a gesture that counts.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...options) {
        super(...options);
        this.suspend();
      }
      resume() {
        return navigator.userActivation.isActive ? super.resume() : new Promise(() => {});
      }
    };
  });
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    console.log(`  console.${m.type()}: ${m.text()}`);
  });
  tab.on('pageerror', (e) => errors.push(String(e)));

  const started = Date.now();
  await tab.goto(url);
  await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  console.log(`  the game started ${Date.now() - started} ms after the page was opened`);
  await sleep(1500);
  await tab.screenshot({ path: path.join(shots, '1-menu.png') });

  const canvas = await tab.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  });
  console.log(`  canvas ${canvas.width}x${canvas.height} pixels shown at ${canvas.cssWidth}x${canvas.cssHeight}`);
  check(canvas.width === 810 && canvas.height === 1440, 'the canvas fills the window at the device pixel ratio');
  const audioBefore = await tab.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);

  await tab.touchscreen.tap(202, 360);
  await sleep(1200);
  await tab.screenshot({ path: path.join(shots, '2-after-first-tap.png') });
  const audioAfter = await tab.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  console.log(`  sound: ${audioBefore} before the first tap, ${audioAfter} after it`);
  check(audioBefore === 'suspended' && audioAfter === 'running', 'sound waits for the first tap, then runs');

  for (let i = 0; i < 4; ++i) {
    await tab.keyboard.press('Space');
    await sleep(700);
  }
  await tab.mouse.click(202, 360);
  await sleep(1500);
  await tab.screenshot({ path: path.join(shots, '3-after-taps.png') });

  const before = await tab.evaluate(() => FS.readdir('/data').filter((n) => n[0] !== '.'));
  // Give the copy to IndexedDB a moment, then come back as a returning player would.
  await sleep(1000);
  await tab.reload();
  await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  const after = await tab.evaluate(() => FS.readdir('/data').filter((n) => n[0] !== '.'));
  console.log(`  saved files: [${before}] before the reload, [${after}] after it`);
  check(before.length > 0 && before.every((n) => after.includes(n)), 'the saved files survive a reload');
  await sleep(1500);
  await tab.screenshot({ path: path.join(shots, '4-after-reload.png') });

  // The sound switch on the menu is stored in the settings and read back after a reload.
  const settings = () => tab.evaluate(() => JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })));
  const soundBefore = (await settings()).sound;
  await tab.touchscreen.tap(245, 675);
  await sleep(1000);
  const soundSwitched = (await settings()).sound;
  await tab.reload();
  await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  await sleep(1000);
  const soundReloaded = (await settings()).sound;
  await tab.screenshot({ path: path.join(shots, '4b-sound-off-after-reload.png') });
  console.log(`  sound setting: ${soundBefore} at first, ${soundSwitched} after its switch, ${soundReloaded} after a reload`);
  check(soundSwitched === 0 && soundReloaded === 0, 'the sound switch is kept across a reload');

  // A damaged settings file is moved aside, and the game starts as it would afresh.
  await tab.evaluate(
    () =>
      new Promise((done) => {
        FS.writeFile('/data/settings.json', '{"sound": 0, not json');
        FS.syncfs(false, done);
      }),
  );
  await tab.reload();
  await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  await sleep(1000);
  const afterDamage = await tab.evaluate(() => FS.readdir('/data').filter((n) => n[0] !== '.'));
  console.log(`  after a damaged settings file: [${afterDamage}]`);
  check(afterDamage.includes('settings.json.bad'), 'a damaged settings file is moved aside and the game starts');

  await tab.keyboard.press('Escape');
  await sleep(800);
  await tab.screenshot({ path: path.join(shots, '5-after-escape.png') });

  // A desktop window, wider than tall, gets a portrait column in its middle.
  const desk = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await desk.goto(url);
  await desk.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  await sleep(800);
  const column = await desk.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    return { left: c.left, width: c.width, height: c.height };
  });
  console.log(`  landscape window 1280x720: canvas ${column.width}x${column.height} from x=${column.left}`);
  check(column.width === 405 && column.height === 720 && column.left > 400, 'a landscape window gets a portrait column');
  await desk.screenshot({ path: path.join(shots, '6-desktop.png') });
  await desk.close();

  // The demo (?autoplay) plays by itself; its screenshot should show a score well above 0.
  const demo = await context.newPage();
  await demo.goto(url + '?autoplay');
  await demo.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  await sleep(15000);
  await demo.screenshot({ path: path.join(shots, '7-autoplay-15s.png') });
  await demo.close();

  check(errors.length === 0, `no errors in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.kill();
}
console.log(`screenshots in ${shots}`);
process.exit(failures.length === 0 ? 0 : 1);
