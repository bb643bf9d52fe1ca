// Opens the browser build in Debian's headless chromium, as a phone would, and plays a round:
// Play by touch, the demo scoring points, a miss, the continue declined with Escape, the best
// score kept across a reload, the sound switch kept, a damaged settings file moved aside, Space
// as a tap, Escape on the menu, a landscape window's portrait column. It reads the game's state through the page's state
// dump (the headless runner's keys) and writes screenshots to shots/ to look at.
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

const state = (tab) => tab.evaluate(() => JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], [])));
const started = (tab) =>
  tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
// Waits until the game's state passes the test; gives the last state either way.
async function until(tab, test, ms) {
  const end = Date.now() + ms;
  let s = await state(tab);
  while (!test(s) && Date.now() < end) {
    await sleep(100);
    s = await state(tab);
  }
  return s;
}
// The centre of a control, in page pixels (the dump has output pixels).
async function centreOf(tab, control) {
  const s = await state(tab);
  const [x, y, w, h] = s.controls[control].rect;
  return tab.evaluate(
    ([cx, cy]) => {
      const c = document.getElementById('canvas');
      const box = c.getBoundingClientRect();
      return { x: box.left + (cx * box.width) / c.width, y: box.top + (cy * box.height) / c.height };
    },
    [x + w / 2, y + h / 2],
  );
}
const settings = (tab) => tab.evaluate(() => JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })));
const savedFiles = (tab) => tab.evaluate(() => FS.readdir('/data').filter((n) => n[0] !== '.'));

const { server, url } = await serve(page);
// WebGL on the CPU (no GPU here).
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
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
    if (!/ScriptProcessorNode/.test(m.text())) console.log(`  console.${m.type()}: ${m.text()}`);
  });
  tab.on('pageerror', (e) => errors.push(String(e)));

  const opened = Date.now();
  await tab.goto(url);
  await started(tab);
  console.log(`  the game started ${Date.now() - opened} ms after the page was opened`);
  let s = await until(tab, (x) => x.screens.mainMenu, 5000);
  check(s.screens.mainMenu, 'the game opens on its main menu');
  await tab.screenshot({ path: path.join(shots, '1-menu.png') });

  const canvas = await tab.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  });
  console.log(`  canvas ${canvas.width}x${canvas.height} pixels shown at ${canvas.cssWidth}x${canvas.cssHeight}`);
  check(canvas.width === 810 && canvas.height === 1440, 'the canvas fills the window at the device pixel ratio');

  // Play, by touch; the first play runs the tutorial.
  const audio = () => tab.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  const audioBefore = await audio();
  const play = await centreOf(tab, 'playButton');
  await tab.touchscreen.tap(play.x, play.y);
  s = await until(tab, (x) => !x.screens.mainMenu, 3000);
  check(!s.screens.mainMenu, 'a touch on Play leaves the menu');
  const audioAfter = await audio();
  console.log(`  sound: ${audioBefore} before the first tap, ${audioAfter} after it`);
  check(audioBefore === 'suspended' && audioAfter === 'running', 'sound waits for the first tap, then runs');
  await tab.screenshot({ path: path.join(shots, '2-after-play.png') });

  // The demo plays a while, then the player misses, declines the continue with Escape.
  await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [1]));
  s = await until(tab, (x) => x.score.CurrentScore >= 5, 30000);
  await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [0]));
  const reached = s.score.CurrentScore;
  check(reached >= 5, `the demo scores (${reached})`);
  await tab.screenshot({ path: path.join(shots, '3-demo.png') });
  s = await until(tab, (x) => !x.controller.isAnimationRunning, 3000);
  for (let i = 0; i < 40 && !s.screens.continue && !s.screens.gameOver; ++i) {
    await tab.mouse.click(202, 500);
    s = await until(tab, (x) => x.screens.continue || x.screens.gameOver, 400);
  }
  check(s.screens.continue, 'a miss offers the continue');
  await tab.screenshot({ path: path.join(shots, '4-continue.png') });
  await tab.keyboard.press('Escape');
  s = await until(tab, (x) => x.screens.gameOver, 5000);
  check(s.screens.gameOver && s.score.TopScore >= reached, `Escape declines the continue; best ${s.score.TopScore}`);
  await sleep(1500);
  await tab.screenshot({ path: path.join(shots, '5-game-over.png') });
  const best = s.score.TopScore;

  // Back as a returning player: the best score is still there.
  const before = await savedFiles(tab);
  await sleep(500);
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  const after = await savedFiles(tab);
  console.log(`  saved files: [${before}] before the reload, [${after}] after it`);
  check(s.score.TopScore === best && best > 0, `the best score ${best} survives a reload (${s.score.TopScore})`);

  // The sound switch is stored in the settings and read back after a reload.
  const soundButton = await centreOf(tab, 'soundButton');
  await tab.touchscreen.tap(soundButton.x, soundButton.y);
  await sleep(800);
  const soundSwitched = (await settings(tab)).sound;
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  await sleep(800);
  await tab.screenshot({ path: path.join(shots, '6-sound-off-after-reload.png') });
  console.log(`  sound setting: ${soundSwitched} after its switch, ${s.prefs.sound} after a reload`);
  check(soundSwitched === 0 && s.prefs.sound === 0, 'the sound switch is kept across a reload');

  // A damaged settings file is moved aside, and the game starts as it would afresh.
  await tab.evaluate(
    () =>
      new Promise((done) => {
        // The game is stopped first, or it would store its settings again as the page goes.
        Module.pauseMainLoop();
        FS.writeFile('/data/settings.json', '{"sound": 0, not json');
        FS.syncfs(false, done);
      }),
  );
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  const afterDamage = await savedFiles(tab);
  console.log(`  after a damaged settings file: [${afterDamage}]`);
  check(afterDamage.includes('settings.json.bad') && s.prefs.sound === 1, 'a damaged settings file is moved aside');

  // Space taps: on the menu it presses Play, in the middle of the screen.
  await tab.keyboard.press('Space');
  s = await until(tab, (x) => !x.screens.mainMenu, 3000);
  check(!s.screens.mainMenu, 'Space taps: it presses Play');
  await tab.screenshot({ path: path.join(shots, '7-space-on-menu.png') });
  await tab.reload();
  await started(tab);

  // Escape on the menu would quit an app; the page keeps the game running.
  await tab.keyboard.press('Escape');
  await sleep(500);
  const frameThen = (await state(tab)).frame;
  await sleep(500);
  check((await state(tab)).frame > frameThen, 'Escape on the menu leaves the game running on the page');

  // A desktop window, wider than tall, gets a portrait column in its middle.
  const desk = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await desk.goto(url);
  await started(desk);
  await sleep(800);
  const column = await desk.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    return { left: c.left, width: c.width, height: c.height };
  });
  console.log(`  landscape window 1280x720: canvas ${column.width}x${column.height} from x=${column.left}`);
  check(column.width === 405 && column.height === 720 && column.left > 400, 'a landscape window gets a portrait column');
  await desk.screenshot({ path: path.join(shots, '8-desktop.png') });
  await desk.close();

  check(errors.length === 0, `no errors in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.kill();
}
console.log(`screenshots in ${shots}`);
process.exit(failures.length === 0 ? 0 : 1);
