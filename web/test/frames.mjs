// Measures the game's frames in headless chromium: the page plays by itself (?autoplay) for a
// while, and every animation frame is timed from inside the page, both the time from one frame
// to the next and the time the game's own frame took. It reports the median, the 95th
// percentile and the longest of each, and the frames dropped (a gap of two or more 60 Hz
// periods counts the periods it missed). It measures; it asserts nothing.
//
// Usage: node frames.mjs PAGE_FOLDER [SECONDS]     (default 60 seconds)
// OVALITH_CHROMIUM: the browser (default: chromium on PATH).

import { findChromium, launch, serve } from './browser.mjs';

const page = process.argv[2];
const seconds = Number(process.argv[3] || 60);
if (!page || !(seconds > 0)) {
  console.error('usage: node frames.mjs PAGE_FOLDER [SECONDS]');
  process.exit(2);
}

const executablePath = findChromium();
if (!executablePath) {
  console.error('frames.mjs: no chromium on PATH; set OVALITH_CHROMIUM');
  process.exit(2);
}
const { server, url } = await serve(page);
const browser = await launch(executablePath);
let result;
try {
  const tab = await browser.newPage({ viewport: { width: 405, height: 720 }, deviceScaleFactor: 2 });
  // Every animation frame callback (the game's frame loop is one) is timed where it runs.
  await tab.addInitScript(() => {
    const real = window.requestAnimationFrame.bind(window);
    window.frameLog = { starts: [], work: [], recording: false };
    window.requestAnimationFrame = (callback) =>
      real((stamp) => {
        const log = window.frameLog;
        const start = performance.now();
        callback(stamp);
        if (log.recording) {
          log.starts.push(start);
          log.work.push(performance.now() - start);
        }
      });
  });
  await tab.goto(url + '?autoplay');
  await tab.waitForFunction(() => document.getElementById('status').textContent === '', null, { timeout: 60000 });
  // The first second is loading and the first frames; then the measured stretch.
  await tab.waitForTimeout(2000);
  const state = () => tab.evaluate(() => JSON.parse(Module.ccall('ovalith_dump_state', 'string', [], [])));
  const first = await state();
  await tab.evaluate(() => (window.frameLog.recording = true));
  await tab.waitForTimeout(seconds * 1000);
  const log = await tab.evaluate(() => {
    window.frameLog.recording = false;
    return { starts: window.frameLog.starts, work: window.frameLog.work };
  });
  const last = await state();
  const gaps = log.starts.slice(1).map((t, i) => t - log.starts[i]);
  const period = 1000 / 60;
  const dropped = gaps.reduce((n, g) => n + Math.max(0, Math.round(g / period) - 1), 0);
  const sorted = (values) => [...values].sort((a, b) => a - b);
  const pick = (values, q) => values[Math.min(values.length - 1, Math.floor(q * values.length))];
  const summary = (values) => {
    const s = sorted(values);
    return { median: pick(s, 0.5), p95: pick(s, 0.95), max: s[s.length - 1] };
  };
  result = {
    browser: browser.version(),
    seconds,
    frames: log.starts.length,
    framesPerSecond: log.starts.length / seconds,
    frameTime: summary(gaps),
    gameFrameWork: summary(log.work),
    dropped,
    droppedShare: dropped / (gaps.length + dropped),
    scoreReached: last.score.CurrentScore,
    gameFrames: last.frame - first.frame,
  };
} finally {
  await browser.close();
  server.kill();
}
const ms = (v) => `${v.toFixed(2)} ms`;
console.log(`frames: chromium ${result.browser}, ${result.seconds} s of autoplay, ${result.frames} frames (${result.framesPerSecond.toFixed(1)} per second)`);
console.log(
  `frames: frame to frame: median ${ms(result.frameTime.median)}, 95th percentile ${ms(result.frameTime.p95)}, longest ${ms(result.frameTime.max)}`,
);
console.log(
  `frames: the game's own frame: median ${ms(result.gameFrameWork.median)}, 95th percentile ${ms(result.gameFrameWork.p95)}, longest ${ms(result.gameFrameWork.max)}`,
);
console.log(`frames: dropped ${result.dropped} of ${result.frames + result.dropped} (${(result.droppedShare * 100).toFixed(2)}%)`);
console.log(JSON.stringify(result));
