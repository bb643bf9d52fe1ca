// What the page's two scripts share: the browser on PATH (or the one OVALITH_CHROMIUM names;
// never one of playwright's own downloads), the page served on 127.0.0.1, and that browser
// started headless with the flags this machine needs.

import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export function findChromium() {
  if (process.env.OVALITH_CHROMIUM) return process.env.OVALITH_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

export function serve(folder) {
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

// No GPU here: WebGL runs on SwiftShader, on the CPU. No network either: nothing in the
// background may try to reach one. The sandbox is left on unless we run as root.
const ARGS = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--ignore-gpu-blocklist',
];
function flags() {
  const args = [...ARGS];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function launch(executablePath, options = {}) {
  const args = flags();
  const { args: more = [], ...rest } = options;
  return chromium.launch({ executablePath, headless: true, args: [...args, ...more], ...rest });
}

// The same browser with an ordinary (not incognito) profile in the folder given.
export function launchWithProfile(executablePath, folder, options = {}) {
  return chromium.launchPersistentContext(folder, { executablePath, headless: true, args: flags(), ...options });
}

// The page's game, as the tests reach it: its state dump, its start, a wait on its state, and a
// finger on one of its controls.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const state = (tab) => tab.evaluate(() => JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], [])));
export const started = (tab) =>
  tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
// Waits until the game's state passes the test; gives the last state either way.
export async function until(tab, test, ms) {
  const end = Date.now() + ms;
  let s = await state(tab);
  while (!test(s) && Date.now() < end) {
    await sleep(100);
    s = await state(tab);
  }
  return s;
}
// The centre of a control, in page pixels (the dump has output pixels).
export async function centreOf(tab, control) {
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
// A finger on a control: a real touch, as the browser delivers one.
export async function touch(tab, control) {
  const at = await centreOf(tab, control);
  await tab.touchscreen.tap(at.x, at.y);
}
// The perfect player on or off.
export const autoplay = (tab, on) =>
  tab.evaluate((v) => Module.ccall('ovalith_set_autoplay', null, ['number'], [v]), on ? 1 : 0);
// A file of the page's data folder as text, or null.
export const readData = (tab, name) =>
  tab.evaluate((file) => {
    try {
      return FS.readFile('/data/' + file, { encoding: 'utf8' });
    } catch {
      return null;
    }
  }, name);
// A prompt of a returning player ("do you like it?") is answered no, so the screen is free.
export async function dismissPrompts(tab) {
  let s = await state(tab);
  for (let i = 0; i < 5 && (s.prompts.likePanel || s.prompts.ratePanel); ++i) {
    await touch(tab, s.prompts.likePanel ? 'likeNo' : 'rateNo');
    s = await until(tab, (x) => !x.prompts.likePanel && !x.prompts.ratePanel, 2000);
  }
  await sleep(600);  // the panel's exit animation
  return s;
}
