// The page as a phone meets it: sound after the first real touch, and the screens on six
// window shapes (phones and tablets in both orientations, a desktop), with a phone's safe-area
// insets, turned round in the middle of a round.

import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchWithProfile } from './browser.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs an expression in the page through the DevTools protocol without user activation (a
// playwright evaluate counts as a gesture and would let the sound start by itself).
function quietly(cdp) {
  return async (expression) => {
    const answer = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (answer.exceptionDetails) throw new Error(`${expression}: ${answer.exceptionDetails.text}`);
    return answer.result.value;
  };
}

async function waitQuietly(quiet, expression, ms) {
  const end = Date.now() + ms;
  let value = await quiet(expression);
  while (!value && Date.now() < end) {
    await sleep(100);
    value = await quiet(expression);
  }
  return value;
}

// The centre of a control in page pixels, read without a gesture.
const CENTRE_OF = (control) => `(() => {
  const s = JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], []));
  const [x, y, w, h] = s.controls['${control}'].rect;
  const c = document.getElementById('canvas');
  const box = c.getBoundingClientRect();
  return { x: box.left + ((x + w / 2) * box.width) / c.width, y: box.top + ((y + h / 2) * box.height) / c.height };
})()`;
const AUDIO = '(window.Module && Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : null';

// The page without its resume listeners: the same check must find the sound suspended.
// (null when they are not there to remove).
function withoutResumeListeners(html) {
  const listener = 'document.addEventListener(type, resumeSound, { capture: true, passive: true });';
  return html.includes(listener) ? html.replace(listener, '') : null;
}

// Whether this browser holds a page's sound until a gesture, as a phone does. Headless chromium
// 156 does not, even with --autoplay-policy=user-gesture-required: a fresh AudioContext runs
// at once there.
let holdsSound;
export async function browserHoldsSound(browser) {
  if (holdsSound !== undefined) return holdsSound;
  const page = await browser.newPage();
  try {
    await page.setContent('<p>probe</p>');
    const cdp = await page.context().newCDPSession(page);
    const state = await quietly(cdp)('new Promise((done) => { const a = new AudioContext(); setTimeout(() => done(a.state), 300); })');
    holdsSound = state === 'suspended';
  } finally {
    await page.close();
  }
  return holdsSound;
}

// Where the browser does not hold the sound, the page's audio contexts do it as a phone's would:
// each starts suspended, and resume() is honoured only inside the dispatch of a real (trusted)
// event that gives the page user activation (touchend, pointerup, mousedown, keydown, click),
// while that activation is on. A script's call, with or without activation, is not honoured, nor
// is SDL's own resume on touchstart, which gives no activation.
export async function holdSoundLikeAPhone(browser, context) {
  if (await browserHoldsSound(browser)) return false;
  await context.addInitScript(() => {
    let inGesture = false;
    for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown', 'click']) {
      window.addEventListener(type, (e) => {
        inGesture = e.isTrusted;
        setTimeout(() => (inGesture = false), 0);
      }, { capture: true });
      window.addEventListener(type, () => (inGesture = false));
    }
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...options) {
        super(...options);
        super.suspend();
      }
      resume() {
        return inGesture && navigator.userActivation.isActive ? super.resume() : new Promise(() => {});
      }
    };
  });
  return true;
}

// Opens the page on a phone, sends one real touch on Play through the DevTools protocol and
// says what the page's own audio context did: { before, activatedBefore, after }.
export async function soundAfterFirstTouch(browser, url, { removeListeners = false } = {}) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    hasTouch: true,
    isMobile: true,
    serviceWorkers: 'block',
  });
  try {
    const standIn = await holdSoundLikeAPhone(browser, context);
    let removed = null;
    if (removeListeners) {
      await context.route(url, async (route) => {
        const response = await route.fetch();
        const text = await response.text();
        const cut = withoutResumeListeners(text);
        removed = cut !== null;
        await route.fulfill({ status: 200, contentType: 'text/html', body: cut === null ? text : cut });
      });
    }
    const tab = await context.newPage();
    const cdp = await context.newCDPSession(tab);
    const quiet = quietly(cdp);
    await tab.goto(url);
    await waitQuietly(quiet, `document.getElementById('status').textContent === '' && (${AUDIO}) !== null`, 60000);
    await sleep(500);
    const before = await quiet(AUDIO);
    const activatedBefore = await quiet('navigator.userActivation.hasBeenActive');
    const at = await quiet(CENTRE_OF('playButton'));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 1 }] });
    await sleep(60);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitQuietly(quiet, `(${AUDIO}) === 'running'`, 3000);
    const after = await quiet(AUDIO);
    const leftMenu = await quiet("!JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], [])).screens.mainMenu");
    return { before, activatedBefore, after, leftMenu, removed, heldBy: standIn ? 'the test (the browser does not)' : 'the browser' };
  } finally {
    await context.close();
  }
}

// The six shapes: CSS size, device pixel ratio, and the safe-area insets of such a device (a
// notch or camera, rounded corners and the gesture bar) in CSS pixels.
export const SHAPES = [
  { name: 'phone', width: 390, height: 844, ratio: 3, touch: true, insets: { top: 47, bottom: 34, left: 0, right: 0 } },
  { name: 'phone, landscape', width: 844, height: 390, ratio: 3, touch: true, insets: { top: 0, bottom: 21, left: 47, right: 47 } },
  { name: 'small phone', width: 360, height: 800, ratio: 2, touch: true, insets: { top: 24, bottom: 16, left: 0, right: 0 } },
  { name: 'tablet', width: 820, height: 1180, ratio: 2, touch: true, insets: { top: 24, bottom: 20, left: 0, right: 0 } },
  { name: 'tablet, landscape', width: 1180, height: 820, ratio: 2, touch: true, insets: { top: 24, bottom: 20, left: 0, right: 0 } },
  { name: 'desktop', width: 1920, height: 1080, ratio: 1, touch: false, insets: { top: 0, bottom: 0, left: 0, right: 0 } },
];

async function setInsets(cdp, insets) {
  await cdp.send('Emulation.setSafeAreaInsetsOverride', {
    insets: {
      top: insets.top, topMax: insets.top, bottom: insets.bottom, bottomMax: insets.bottom,
      left: insets.left, leftMax: insets.left, right: insets.right, rightMax: insets.right,
    },
  });
}

// What the page shows: the canvas's box and pixels, the window, the safe area as the page's
// CSS resolves it, and every control on screen in CSS pixels.
const LAYOUT = `(() => {
  const c = document.getElementById('canvas');
  const box = c.getBoundingClientRect();
  const pad = getComputedStyle(document.getElementById('stage'));
  const s = JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], []));
  const k = box.width / c.width;
  const controls = Object.entries(s.controls)
    .filter(([name, e]) => e && e.active && name !== 'startGameButton')
    .map(([name, e]) => ({ name, x: box.left + e.rect[0] * k, y: box.top + e.rect[1] * k, w: e.rect[2] * k, h: e.rect[3] * k }));
  const outer = Math.max(...s.rings.filter((r) => r.active).map((r) => (r.innerRadius + r.circleWidth) * r.scale));
  return {
    box: box.toJSON(), pixels: [c.width, c.height], window: [innerWidth, innerHeight], ratio: devicePixelRatio,
    safe: { top: parseFloat(pad.paddingTop), bottom: parseFloat(pad.paddingBottom), left: parseFloat(pad.paddingLeft), right: parseFloat(pad.paddingRight) },
    controls, boardRadius: (outer * c.height) / (2 * s.camera.orthographicSize) * k, state: s,
  };
})()`;

// Checks one shape's screen; gives what it saw.
// (A round shows no controls but the screen-wide tap; the menu must show some.)
async function checkLayout(tab, shape, where, check) {
  const seen = await tab.evaluate(LAYOUT);
  const { box, safe } = seen;
  const label = `${shape.name} ${seen.window[0]}x${seen.window[1]} at ${seen.ratio}, ${where}`;
  const insetsTaken = ['top', 'bottom', 'left', 'right'].every((side) => Math.abs(safe[side] - shape.insets[side]) < 0.5);
  const safeArea = { left: safe.left, top: safe.top, right: seen.window[0] - safe.right, bottom: seen.window[1] - safe.bottom };
  check(insetsTaken, `${label}: the page keeps clear of the safe-area insets ${JSON.stringify(shape.insets)} (took ${JSON.stringify(safe)})`);
  const fills = Math.abs(box.left - safeArea.left) < 0.5 && Math.abs(box.top - safeArea.top) < 0.5 &&
    Math.abs(box.right - safeArea.right) < 0.5 && Math.abs(box.bottom - safeArea.bottom) < 0.5;
  check(fills, `${label}: the canvas fills the safe area (${box.width}x${box.height} at ${box.left},${box.top})`);
  const sharp = seen.pixels[0] === Math.round(box.width * seen.ratio) && seen.pixels[1] === Math.round(box.height * seen.ratio);
  check(sharp, `${label}: canvas pixels are its CSS size times the ratio (${seen.pixels.join('x')})`);
  const outside = seen.controls.filter((c) => c.x < safeArea.left - 0.5 || c.y < safeArea.top - 0.5 ||
    c.x + c.w > safeArea.right + 0.5 || c.y + c.h > safeArea.bottom + 0.5);
  const small = seen.controls.filter((c) => Math.min(c.w, c.h) < 48);
  const sizes = seen.controls.map((c) => `${c.name} ${Math.min(c.w, c.h).toFixed(1)}`).join(', ');
  const some = seen.controls.length > 0 || where !== 'the menu';
  check(some && outside.length === 0, `${label}: every control inside the safe area (outside: ${outside.map((c) => c.name).join(', ') || 'none'})`);
  check(some && small.length === 0, `${label}: every control at least 48 CSS px (${sizes || 'none on screen'})`);
  const whole = seen.boardRadius > 0 && 2 * seen.boardRadius <= Math.min(box.width, box.height) + 0.5;
  check(whole, `${label}: the board is whole (${(2 * seen.boardRadius).toFixed(0)} px across in ${box.width}x${box.height})`);
  return seen;
}

const stateOf = (tab) => tab.evaluate(() => JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], [])));
async function until(tab, test, ms) {
  const end = Date.now() + ms;
  let s = await stateOf(tab);
  while (!test(s) && Date.now() < end) {
    await sleep(100);
    s = await stateOf(tab);
  }
  return s;
}

// The six shapes, each in a fresh window: the menu, and a round; the phone is turned round
// in the middle of its round, and the round goes on.
export async function checkShapes(browser, url, check, shot) {
  for (const shape of SHAPES) {
    const context = await browser.newContext({
      viewport: { width: shape.width, height: shape.height },
      deviceScaleFactor: shape.ratio,
      hasTouch: shape.touch,
      isMobile: shape.touch,
      serviceWorkers: 'block',
    });
    try {
      const tab = await context.newPage();
      const cdp = await context.newCDPSession(tab);
      await setInsets(cdp, shape.insets);
      await tab.goto(url);
      await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
      let s = await until(tab, (x) => x.screens.mainMenu, 5000);
      await sleep(900);
      const file = shape.name.replace(/[^a-z]+/g, '-');
      await tab.screenshot({ path: shot(`shape-${file}-menu.png`) });
      await checkLayout(tab, shape, 'the menu', check);
      // A round: Play, then the demo plays.
      await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [1]));
      s = await until(tab, (x) => x.screens.hud && x.score.CurrentScore >= 2, 20000);
      await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [0]));
      await sleep(300);
      await tab.screenshot({ path: shot(`shape-${file}-round.png`) });
      await checkLayout(tab, shape, 'in a round', check);
      if (shape.name !== 'phone') continue;

      // Turned round: the window becomes landscape, the insets move to the sides.
      const turned = SHAPES.find((x) => x.name === 'phone, landscape');
      await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [1]));
      const before = await until(tab, (x) => x.score.CurrentScore >= 3, 20000);
      await setInsets(cdp, turned.insets);
      await tab.setViewportSize({ width: turned.width, height: turned.height });
      await sleep(600);
      const after = await stateOf(tab);
      const goesOn = await until(tab, (x) => x.score.CurrentScore >= after.score.CurrentScore + 2, 20000);
      await tab.evaluate(() => Module.ccall('ovalith_set_autoplay', null, ['number'], [0]));
      await sleep(300);
      console.log(`  turned round at ${before.score.CurrentScore}: ${after.score.CurrentScore} just after, ${goesOn.score.CurrentScore} later`);
      check(
        after.screens.hud && !after.controller.isGameOver && after.score.CurrentScore >= before.score.CurrentScore &&
          goesOn.score.CurrentScore >= after.score.CurrentScore + 2 && !goesOn.controller.isGameOver,
        'the phone turned round in the middle of a round: the round goes on',
      );
      await tab.screenshot({ path: shot('shape-phone-turned.png') });
      await checkLayout(tab, turned, 'turned round in a round', check);
    } finally {
      await context.close();
    }
  }
}

// Chromium's own installability check (what it asks before it offers to install the page), in
// an ordinary profile: the errors it names, none when the page can be installed.
export async function installabilityErrors(executablePath, url) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'ovalith-profile-'));
  const context = await launchWithProfile(executablePath, folder, { viewport: { width: 390, height: 844 } });
  try {
    const tab = context.pages()[0] || (await context.newPage());
    await tab.goto(url);
    await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
    await tab.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(tab);
    const { installabilityErrors: errors } = await cdp.send('Page.getInstallabilityErrors');
    return errors.map((e) => e.errorId + (e.errorArguments.length ? ' ' + JSON.stringify(e.errorArguments) : ''));
  } finally {
    await context.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
