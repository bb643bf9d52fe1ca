// Plays the browser build in Debian's headless chromium, as a phone would: Play tapped with a
// real touch, the board and the arc checked on a screenshot against the game's own state, the
// demo and a few taps of ours, a miss, the continue declined with Escape, the screenshot shared
// (a download here, the share sheet where the browser has one), Back on game over coming back
// to a menu that shows whole (on the screenshot), the exit button's prompt and its Quit, the
// best score, the leaderboard and the analytics log kept across a reload, a second tab on the
// same saved data that plays but writes nothing while the first is open,
// the social link opening a tab after its app link failed, a damaged settings file moved aside,
// Space as a tap, the page installable and kept by its service worker, a round played and its
// best kept with the network off, the files sent compressed, the sound started by the first real
// touch (and not without the page's own resume listeners), and six window shapes with their
// safe areas, one turned round in the middle of a round (web/test/phone.mjs). The game's state
// is read through the page's state dump (the headless runner's keys); screenshots are written
// to look at.
//
// Usage: node smoke.mjs PAGE_FOLDER     (the last line of scripts/web.sh --build-only)
// OVALITH_CHROMIUM: the browser (default: chromium on PATH); OVALITH_SHOTS: where the
// screenshots go (default: shots/ beside this file).

import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  autoplay,
  centreOf,
  dismissPrompts,
  findChromium,
  launch,
  readData,
  serve,
  sleep,
  started,
  state,
  touch,
  until,
} from './browser.mjs';
import { checkShapes, holdSoundLikeAPhone, installabilityErrors, soundAfterFirstTouch } from './phone.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const page = process.argv[2];
if (!page) {
  console.error('usage: node smoke.mjs PAGE_FOLDER');
  process.exit(2);
}
const shots = process.env.OVALITH_SHOTS || path.join(here, 'shots');
mkdirSync(shots, { recursive: true });
const shot = (name) => path.join(shots, name);

const failures = [];
let passed = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (ok) ++passed;
  else failures.push(what);
};

const settings = (tab) => tab.evaluate(() => JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })));
const savedFiles = (tab) => tab.evaluate(() => FS.readdir('/data').filter((n) => n[0] !== '.'));

// Looks around the board's centre on a screenshot: for each of 360 directions, whether the
// outer ring's band (inner to outer radius, in pixels) shows white (the arc) and whether it
// shows a colour that is neither white nor the background (the ring). Gives the share of
// directions of each.
async function boardOnScreenshot(tab, png, background, band) {
  return tab.evaluate(
    async ([b64, bg, [inner, outer]]) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + b64;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const { data, width, height } = context.getImageData(0, 0, image.width, image.height);
      const cx = width / 2;
      const cy = height / 2;
      let white = 0;
      let coloured = 0;
      for (let degree = 0; degree < 360; ++degree) {
        const a = (degree * Math.PI) / 180;
        let sawWhite = false;
        let sawColour = false;
        for (let r = inner; r <= outer; r += 1) {
          const x = Math.round(cx + r * Math.cos(a));
          const y = Math.round(cy - r * Math.sin(a));
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const i = (y * width + x) * 4;
          const [pr, pg, pb] = [data[i], data[i + 1], data[i + 2]];
          if (Math.min(pr, pg, pb) > 235) sawWhite = true;
          else if (Math.abs(pr - bg[0]) + Math.abs(pg - bg[1]) + Math.abs(pb - bg[2]) > 90) sawColour = true;
        }
        if (sawWhite) ++white;
        if (sawColour) ++coloured;
      }
      return { white: white / 360, coloured: coloured / 360 };
    },
    [png.toString('base64'), background, band],
  );
}

// For each rectangle (output pixels, as the dump gives them), the share of its pixels that are
// bright (the screens' white and near-white texts and icons) on a screenshot of the page.
async function litOnScreenshot(tab, png, rects) {
  return tab.evaluate(
    async ([b64, boxes]) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + b64;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(image, 0, 0);
      const game = document.getElementById('canvas');
      const box = game.getBoundingClientRect();
      // Output pixels to screenshot pixels.
      const k = image.width / window.innerWidth;
      return boxes.map(([x, y, w, h]) => {
        const left = Math.round((box.left + (x * box.width) / game.width) * k);
        const top = Math.round((box.top + (y * box.height) / game.height) * k);
        const width = Math.max(1, Math.round(((w * box.width) / game.width) * k));
        const height = Math.max(1, Math.round(((h * box.height) / game.height) * k));
        const { data } = context.getImageData(left, top, width, height);
        let bright = 0;
        for (let i = 0; i < data.length; i += 4) if (Math.min(data[i], data[i + 1], data[i + 2]) > 200) ++bright;
        return bright / (width * height);
      });
    },
    [png.toString('base64'), rects],
  );
}

// Plays until a miss ends the round (the continue declined with Escape); gives the state on
// the game-over screen.
async function playARound(tab, atLeast) {
  await autoplay(tab, true);
  let s = await until(tab, (x) => x.score.CurrentScore >= atLeast, 30000);
  await autoplay(tab, false);
  check(s.score.CurrentScore >= atLeast, `the demo scores (${s.score.CurrentScore})`);
  // A few taps of ours, at once: one of them misses.
  s = await until(tab, (x) => !x.controller.isAnimationRunning, 3000);
  const box = await tab.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  for (let i = 0; i < 40 && !s.screens.continue && !s.screens.gameOver; ++i) {
    await tab.mouse.click(box.left + box.width / 2, box.top + box.height * 0.7);
    s = await until(tab, (x) => x.screens.continue || x.screens.gameOver, 400);
  }
  check(s.screens.continue, 'a miss offers the continue');
  await tab.keyboard.press('Escape');
  s = await until(tab, (x) => x.screens.gameOver, 5000);
  check(s.screens.gameOver, `Escape declines the continue; game over with ${s.score.CurrentScore}, best ${s.score.TopScore}`);
  await sleep(1200);  // the game-over screen's animation
  return state(tab);
}

const executablePath = findChromium();
if (!executablePath) {
  console.error('smoke.mjs: no chromium on PATH; set OVALITH_CHROMIUM');
  process.exit(2);
}
const began = Date.now();
const { server, url } = await serve(page);
// Sound waits for a gesture, as on a phone: playwright's default would let it start at once.
const browser = await launch(executablePath, {
  ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
  args: ['--autoplay-policy=user-gesture-required'],
});
console.log(`  ${browser.version()} at ${executablePath}`);
try {
  // Sound on the first touch, as a phone gives it: nothing with a gesture before it (no
  // playwright evaluate), one real touch through the DevTools protocol, and the page's own
  // audio context running after it; the same page without its resume listeners stays silent.
  const sound = await soundAfterFirstTouch(browser, url);
  console.log(`  sound on a phone: ${JSON.stringify(sound)}`);
  check(sound.before === 'suspended' && sound.activatedBefore === false, 'before any touch the sound is held and nothing counted as a gesture');
  check(sound.leftMenu && sound.after === 'running', "one real touch on Play starts the game and the page's own audio context runs");
  const unheard = await soundAfterFirstTouch(browser, url, { removeListeners: true });
  console.log(`  without the page's resume listeners: ${JSON.stringify(unheard)}`);
  check(unheard.removed && unheard.before === 'suspended' && unheard.after !== 'running', "without the page's resume listeners the same touch leaves the sound off (the check above can fail)");

  const context = await browser.newContext({
    viewport: { width: 405, height: 720 },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
    acceptDownloads: true,
  });
  await holdSoundLikeAPhone(browser, context);
  // The social page's address answers here, without a network.
  await context.route('https://www.facebook.com/**', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>social page</title>' }),
  );
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    // The game's own error lines; the damaged settings file below is the one it is given.
    if (/^\[error\]/.test(m.text()) && !/^\[error\] Settings file .* is damaged/.test(m.text())) errors.push(m.text());
    if (!/ScriptProcessorNode/.test(m.text())) console.log(`  console.${m.type()}: ${m.text()}`);
  });
  tab.on('pageerror', (e) => errors.push(String(e)));

  // What was sent for each of the page's files, and what the browser offered to take (the
  // network's own request headers, which only the DevTools protocol shows).
  const cdp = await context.newCDPSession(tab);
  await cdp.send('Network.enable');
  const sent = {};
  const offers = new Map();
  const lower = (headers) => Object.fromEntries(Object.entries(headers || {}).map(([k, v]) => [k.toLowerCase(), v]));
  const onOffer = (e) => offers.set(e.requestId, lower(e.headers)['accept-encoding'] || '');
  const onAnswer = (e) => {
    const name = new URL(e.response.url).pathname.replace(/^\//, '') || 'index.html';
    sent[name] = { requestId: e.requestId, encoding: lower(e.response.headers)['content-encoding'] || 'identity' };
  };
  cdp.on('Network.requestWillBeSentExtraInfo', onOffer);
  cdp.on('Network.responseReceived', onAnswer);
  const opened = Date.now();
  await tab.goto(url);
  await started(tab);
  console.log(`  the game started ${Date.now() - opened} ms after the page was opened`);

  // Installable, by the browser's own rules, and kept by its service worker.
  const manifest = await cdp.send('Page.getAppManifest');
  console.log(`  manifest ${manifest.url}: errors ${JSON.stringify(manifest.errors)}`);
  check(manifest.errors.length === 0 && JSON.parse(manifest.data).short_name === 'Ovalith', 'the web app manifest parses');
  // This window is an incognito one, where nothing installs; the browser's check runs in an
  // ordinary profile of its own.
  const installability = await installabilityErrors(executablePath, url);
  console.log(`  installability errors in an ordinary profile: ${JSON.stringify(installability)}`);
  check(installability.length === 0, "the page meets chromium's installability rules");
  const worker = await tab.evaluate(() =>
    Promise.race([
      navigator.serviceWorker.ready.then((r) => r.active && r.active.state),
      new Promise((done) => setTimeout(() => done('none in 20 s'), 20000)),
    ]),
  );
  check(worker === 'activated', `the service worker is active after the first load (${worker})`);
  // The music comes after the first frame, on its own.
  const music = await tab
    .waitForFunction(() => ['Vorla_ingame_music.ogg', 'Vorla_menu_music.ogg'].every((n) => FS.analyzePath('/assets/Sound/' + n).exists), null, { timeout: 30000 })
    .then(() => true)
    .catch(() => false);
  check(music, 'the music arrives after the first frame');
  cdp.off('Network.requestWillBeSentExtraInfo', onOffer);
  cdp.off('Network.responseReceived', onAnswer);
  await cdp.send('Network.disable');
  for (const file of Object.values(sent)) file.offered = offers.get(file.requestId) || '';
  console.log(`  sent: ${JSON.stringify(sent)}`);
  // Chromium offers brotli over HTTPS (and may on a loopback address); gzip always.
  for (const name of ['ovalith.wasm', 'ovalith.data', 'ovalith.js', 'index.html']) {
    const got = sent[name] || { offered: '', encoding: 'not fetched' };
    const best = /\bbr\b/.test(got.offered) ? 'br' : /\bgzip\b/.test(got.offered) ? 'gzip' : 'identity';
    check(got.encoding === best && best !== 'identity', `${name} is sent ${got.encoding} (offered: ${got.offered})`);
  }
  let s = await until(tab, (x) => x.screens.mainMenu, 5000);
  check(s.screens.mainMenu, 'the game opens on its main menu');
  await tab.screenshot({ path: shot('1-menu.png') });

  const canvas = await tab.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  });
  console.log(`  canvas ${canvas.width}x${canvas.height} pixels shown at ${canvas.cssWidth}x${canvas.cssHeight}`);
  check(canvas.width === 810 && canvas.height === 1440, 'the canvas fills the window at the device pixel ratio');

  // The podium signs in (the local profile) and shows the board; from then on scores go to it.
  const audio = () => tab.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  const audioBefore = await audio();
  await touch(tab, 'leaderboardButton');
  s = await until(tab, (x) => x.leaderboard.showing, 3000);
  check(s.leaderboard.IsLoggedIn && s.leaderboard.showing, 'the podium signs in and shows the leaderboard');
  await sleep(500);
  await touch(tab, 'leaderboardClose');
  s = await until(tab, (x) => !x.leaderboard.showing, 3000);
  await sleep(500);

  // Play, by touch; the first play runs the tutorial over the board.
  await touch(tab, 'playButton');
  s = await until(tab, (x) => !x.screens.mainMenu, 3000);
  check(!s.screens.mainMenu, 'a touch on Play leaves the menu');
  const audioAfter = await audio();
  console.log(`  sound: ${audioBefore} before the first tap, ${audioAfter} after it`);
  check(audioBefore === 'suspended' && audioAfter === 'running', 'sound waits for the first tap, then runs');

  // The board and the arc, on a screenshot, as wide and long as the game says they are. The
  // tutorial drops arcs by itself, so a screenshot counts only when the board stood still
  // from the state before it to the state after it.
  // What a screenshot shows of the board, but for how far everything has turned.
  const shape = (x) =>
    JSON.stringify([
      x.arc && [x.arc.endAngle, x.arc.innerRadius, x.arc.parent],
      x.rings.map((r) => [r.active, r.scale, r.innerRadius, r.endAngle, r.PosIndex]),
    ]);
  let before;
  let after;
  let png;
  let stood = false;
  for (let attempt = 0; attempt < 20; ++attempt) {
    await until(tab, (x) => !x.controller.isAnimationRunning && x.arc && x.arc.endAngle > 0, 5000);
    await sleep(attempt === 0 ? 1500 : 300);
    before = await state(tab);
    png = await tab.screenshot({ path: shot('2-board.png') });
    after = await state(tab);
    stood = shape(before) === shape(after) && after.arc && after.rings.some((r) => r.name === after.arc.parent);
    if (stood) break;
  }
  const outer = after.rings.find((r) => after.arc && r.name === after.arc.parent) || after.rings[9];
  const bg = after.camera.background.slice(0, 3).map((v) => Math.round(v * 255));
  // World units to pixels: the camera shows orthographicSize units above the centre.
  const perUnit = canvas.height / (2 * after.camera.orthographicSize);
  const band = [(outer.innerRadius + 0.25 * outer.circleWidth) * outer.scale * perUnit, (outer.innerRadius + 0.75 * outer.circleWidth) * outer.scale * perUnit];
  console.log(`  the outer ring's band: ${band[0].toFixed(0)} to ${band[1].toFixed(0)} pixels from the centre`);
  const seen = await boardOnScreenshot(tab, png, bg, band);
  const arcShare = after.arc.endAngle / 360;
  const ringShare = outer.endAngle / 360;
  console.log(
    `  on the screenshot: white in ${(seen.white * 100).toFixed(1)}% of directions (the arc is ${after.arc.endAngle.toFixed(1)}°), ` +
      `ring colour in ${(seen.coloured * 100).toFixed(1)}% (the outer ring is ${outer.endAngle.toFixed(1)}°)`,
  );
  check(stood, 'the board stands still while a screenshot is taken');
  check(Math.abs(seen.white - arcShare) < 0.06, 'the white arc is drawn, as wide as the game says');
  check(
    seen.coloured > ringShare - arcShare - 0.06 && seen.coloured < ringShare + 0.06,
    'the outer ring is drawn in its colour, as long as the game says',
  );

  // The demo plays a while, then our own taps; a miss; the continue declined.
  s = await playARound(tab, 5);
  await tab.screenshot({ path: shot('3-game-over.png') });

  // The round just played, exported from the page, re-simulates natively to what it claims.
  const played = await tab.evaluate(() => Module.ccall('ovalith_last_replay', 'string', [], []));
  check(played.length > 0, `the page recorded the round (${played.length / 2} bytes)`);
  const native = process.env.OVALITH_NATIVE_GAME;
  if (native && played.length > 0) {
    writeFileSync(shot('page-round.replay'), Buffer.from(played, 'hex'));
    const verified = spawnSync(native, ['--verify', shot('page-round.replay')], { encoding: 'utf8' });
    console.log(`  native --verify of the page's round: ${verified.stdout.trim()}`);
    check(verified.status === 0 && verified.stdout.includes('"matches":true'),
      `the page's round re-simulates natively to its claim (exit ${verified.status}${verified.stderr ? ', ' + verified.stderr.trim() : ''})`);
  }
  const best = s.score.TopScore;
  check(best >= 5 && s.leaderboard.submitted.includes(best), `the best score ${best} goes to the leaderboard`);

  // Share: this chromium has no share sheet for files, so the picture is downloaded.
  const download = tab.waitForEvent('download', { timeout: 10000 }).catch(() => null);
  await touch(tab, 'shareButton');
  const file = await download;
  const bytes = file ? await file.createReadStream().then((stream) => stream.toArray()).then((b) => Buffer.concat(b)) : null;
  console.log(`  shared: ${file ? file.suggestedFilename() + ', ' + bytes.length + ' bytes' : 'nothing downloaded'}`);
  check(
    file && file.suggestedFilename() === 'screenshot.jpg' && bytes.length > 10000 && bytes[0] === 0xff && bytes[1] === 0xd8,
    'share downloads the game-over screen as screenshot.jpg (a JPEG)',
  );
  s = await until(tab, (x) => x.share.length === 1, 2000);
  check(s.share.length === 1 && s.share[0].file.endsWith('/screenshot.jpg'), 'the share request names the picture');

  // Back on game over leaves at once. A page cannot, so it comes back to the main menu, which
  // must show whole: its title and its buttons on screen (not only the screens' flags), and
  // drawn on the screenshot.
  await tab.keyboard.press('Escape');
  s = await until(tab, (x) => x.screens.mainMenu && !x.screens.gameOver, 3000);
  await sleep(900);  // the menu's fade
  await dismissPrompts(tab);  // the menu's opening may ask a returning player whether they like it
  s = await state(tab);
  check(
    s.screens.mainMenu && !s.screens.gameOver && !s.quit && !s.prompts.pauseDialogRate,
    'Back on the game-over screen leaves at once: the page comes back to the main menu',
  );
  const menuPng = await tab.screenshot({ path: shot('4-quit-to-menu.png') });
  const menuParts = {
    mainMenuTitle: s.elements.mainMenuTitle,
    helpButton: s.controls.helpButton,
    leaderboardButton: s.controls.leaderboardButton,
    soundButton: s.controls.soundButton,
    playButton: s.controls.playButton,
  };
  const missing = Object.entries(menuParts).filter(([, e]) => !e || !e.active).map(([n]) => n);
  check(missing.length === 0, `the menu shows its title, ?, leaderboard, sound and play (missing: ${missing.join(', ') || 'none'})`);
  check(s.elements.mainMenuTitle && s.elements.mainMenuTitle.alpha > 0.99, 'the title is fully drawn');
  const lit = await litOnScreenshot(tab, menuPng, Object.values(menuParts).map((e) => e.rect));
  console.log(`  bright pixels on the menu's parts: ${lit.map((v) => (v * 100).toFixed(1) + '%').join(', ')}`);
  check(lit.every((v) => v > 0.02), 'each of them is drawn on the screenshot');

  // The exit prompt belongs to the exit button; its Quit closes it, and the page stays on the menu.
  await touch(tab, 'exitButton');
  s = await until(tab, (x) => x.prompts.pauseDialogRate, 3000);
  check(s.prompts.pauseDialogRate, 'the exit button asks before leaving');
  await sleep(600);
  await touch(tab, 'exitRateYes');
  s = await until(tab, (x) => x.prompts.rateDialog, 3000);
  await sleep(600);
  await touch(tab, 'exitQuit');
  s = await until(tab, (x) => !x.prompts.rateDialog && !x.prompts.dialogBackground, 3000);
  await sleep(800);
  s = await state(tab);
  check(
    s.screens.mainMenu && !s.screens.gameOver && !s.quit && !s.prompts.rateDialog && !s.prompts.dialogBackground &&
      s.elements.mainMenuTitle.active && s.controls.playButton.active,
    "the exit prompt's Quit closes it and the menu stays, whole",
  );
  await dismissPrompts(tab);
  await touch(tab, 'playButton');
  s = await until(tab, (x) => !x.screens.mainMenu && x.screens.hud, 3000);
  check(s.screens.hud && !s.controller.isGameOver, 'Play on that menu starts a round');
  await sleep(800);

  // Back as a returning player: the best score, the leaderboard and the analytics are there.
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  console.log(`  saved files after a reload: [${await savedFiles(tab)}]`);
  check(s.score.TopScore === best, `the best score ${best} survives a reload (${s.score.TopScore})`);
  const board = JSON.parse((await readData(tab, 'leaderboard.json')) || '{}');
  const kept = JSON.stringify(board).match(/"score":\s*(\d+)/g) || [];
  check(kept.some((k) => k.endsWith(String(best))), `leaderboard.json keeps the score ${best}`);
  const log = ((await readData(tab, 'analytics.jsonl')) || '').trim().split('\n').filter(Boolean);
  check(log.length >= 2 && log.every((line) => JSON.parse(line).name), `analytics.jsonl keeps the events (${log.length})`);

  // The heart: fb:// means nothing to a browser, so the page's web address opens in a new tab.
  s = await dismissPrompts(tab);
  const popup = context.waitForEvent('page', { timeout: 5000 }).catch(() => null);
  await touch(tab, 'likeButton');
  const social = await popup;
  if (social) await social.waitForLoadState().catch(() => {});
  s = await until(tab, (x) => x.urls.length >= 2, 2000);
  console.log(`  addresses: ${JSON.stringify(s.urls)}; new tab: ${social ? social.url() : 'none'}`);
  check(
    s.urls.length === 2 && s.urls[0].url.startsWith('fb://') && !s.urls[0].ok && s.urls[1].ok,
    'the app link fails and the web address opens',
  );
  check(social && social.url() === s.urls[1].url, 'the social page opens in a new tab');
  if (social) await social.close();

  // The sound switch is stored in the settings and read back after a reload.
  await touch(tab, 'soundButton');
  await sleep(800);
  const soundSwitched = (await settings(tab)).sound;
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  console.log(`  sound setting: ${soundSwitched} after its switch, ${s.prefs.sound} after a reload`);
  check(soundSwitched === 0 && s.prefs.sound === 0, 'the sound switch is kept across a reload');

  // A second tab on the same saved data plays, keeps its own best in memory and writes nothing:
  // the first tab holds the data's lock for as long as it is open.
  const second = await context.newPage();
  const secondSaid = [];
  second.on('console', (m) => secondSaid.push(m.text()));
  second.on('pageerror', (e) => errors.push(String(e)));
  await second.goto(url);
  await started(second);
  await until(second, (x) => x.screens.mainMenu, 5000);
  const bytesOf = (t, name) => t.evaluate((file) => Array.from(FS.readFile('/data/' + file)).join(','), name);
  const secondBefore = [await bytesOf(second, 'info.dat'), await readData(second, 'settings.json')];
  await dismissPrompts(second);
  await touch(second, 'soundButton');
  await sleep(800);
  await touch(second, 'playButton');
  await until(second, (x) => x.screens.hud, 3000);
  const secondRound = await playARound(second, best + 1);
  const secondAfter = [await bytesOf(second, 'info.dat'), await readData(second, 'settings.json')];
  console.log(`  second tab: best ${secondRound.score.TopScore} in memory; said ${JSON.stringify(secondSaid.filter((t) => /another tab/.test(t)))}`);
  check(secondRound.score.TopScore > best, `the second tab plays to a best of its own (${secondRound.score.TopScore})`);
  check(
    secondSaid.filter((t) => t.includes('another tab of the game is using its saved data; this one plays on without saving anything')).length === 1,
    'the second tab says once that it saves nothing',
  );
  check(secondAfter[0] === secondBefore[0] && secondAfter[1] === secondBefore[1], 'the second tab writes no save and no settings');
  await second.close();
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  check(s.score.TopScore === best && s.prefs.sound === 0, `the first tab's best (${s.score.TopScore}) and settings are its own`);

  // Where the browser has a share sheet for files, the picture goes there and is not downloaded.
  s = await dismissPrompts(tab);
  await touch(tab, 'playButton');
  await until(tab, (x) => x.screens.hud, 3000);
  s = await playARound(tab, 2);
  await tab.evaluate(() => {
    window.sharedFiles = [];
    navigator.canShare = (data) => !!(data && data.files && data.files.length);
    navigator.share = (data) => {
      window.sharedFiles.push(...data.files.map((f) => ({ name: f.name, type: f.type, size: f.size })));
      return Promise.resolve();
    };
  });
  let downloaded = false;
  const onDownload = () => (downloaded = true);
  tab.on('download', onDownload);
  await touch(tab, 'shareButton');
  const sheet = await tab
    .waitForFunction(() => window.sharedFiles.length > 0, null, { timeout: 5000 })
    .then(() => tab.evaluate(() => window.sharedFiles))
    .catch(() => []);
  await sleep(300);
  tab.off('download', onDownload);
  console.log(`  share sheet got ${JSON.stringify(sheet)}`);
  check(
    sheet.length === 1 && sheet[0].name === 'screenshot.jpg' && sheet[0].type === 'image/jpeg' && sheet[0].size > 10000 && !downloaded,
    'with a share sheet for files, the JPEG goes to it and nothing is downloaded',
  );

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
  s = await dismissPrompts(tab);
  await tab.keyboard.press('Space');
  s = await until(tab, (x) => !x.screens.mainMenu, 3000);
  check(!s.screens.mainMenu, 'Space taps: it presses Play');

  // The golden replays re-simulate in the browser to the outcomes committed beside them.
  const verifier = await browser.newPage();
  await verifier.goto(url + '?verify');
  await started(verifier);
  const golden = path.join(here, '..', '..', 'replay', 'golden');
  const outcomes = readFileSync(path.join(golden, 'outcomes.txt'), 'utf8').split('\n').filter((l) => l && l[0] !== '#');
  let goldenMatched = 0;
  for (const entry of outcomes) {
    const [name, score, frames, digest] = entry.trim().split(/\s+/);
    const hex = readFileSync(path.join(golden, name + '.replay')).toString('hex');
    const line = JSON.parse(await verifier.evaluate((h) => Module.ccall('ovalith_verify_replay', 'string', ['string'], [h]), hex));
    const ok = line.matches === true && line.score === Number(score) && line.frames === Number(frames) && line.digest === digest;
    check(ok, `the golden replay ${name} re-simulates in the page to score ${score}, ${frames} frames, ${digest}${ok ? '' : ': ' + JSON.stringify(line)}`);
    goldenMatched += ok ? 1 : 0;
  }
  console.log(`  golden replays re-simulated in the page: ${goldenMatched} of ${outcomes.length}`);
  await verifier.close();

  // Offline: the page opens from its service worker, plays a round and keeps its best.
  s = await state(tab);
  const bestBefore = s.score.TopScore;
  await context.setOffline(true);
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  const controlled = await tab.evaluate(() => !!navigator.serviceWorker.controller);
  check(controlled && s.screens.mainMenu && s.score.TopScore === bestBefore, `offline, a reload opens the game from the service worker with its best ${bestBefore} (${s.score.TopScore})`);
  await dismissPrompts(tab);
  await touch(tab, 'playButton');
  await until(tab, (x) => x.screens.hud, 3000);
  const offlineRound = await playARound(tab, bestBefore + 1);
  await sleep(500);
  await tab.reload();
  await started(tab);
  s = await until(tab, (x) => x.screens.mainMenu, 5000);
  check(offlineRound.score.TopScore > bestBefore && s.score.TopScore === offlineRound.score.TopScore,
    `offline, a round played to a best of ${offlineRound.score.TopScore} keeps it across a reload (${s.score.TopScore})`);
  await context.setOffline(false);

  // Six window shapes, with their safe areas; the phone turned round in the middle of a round.
  await checkShapes(browser, url, check, shot);

  check(errors.length === 0, `no errors in the console or the game's log${errors.length ? ': ' + errors.join(' | ') : ''}`);
} catch (e) {
  check(false, `the test ran to its end (${e && e.stack ? e.stack : e})`);
} finally {
  await browser.close();
  server.kill();
}
console.log(`screenshots in ${shots}; ${((Date.now() - began) / 1000).toFixed(1)} s`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
