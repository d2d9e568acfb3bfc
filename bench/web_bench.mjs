// The web build's figures: what a player downloads, how soon the first playable frame comes, and
// the longest frames of autoplay at low quality, in Debian's chromium on SwiftShader.
//   node bench/web_bench.mjs [download|first-frame|frames]... [--runs N]
// The build is VELTRAP_WEB_APP (default build/web/app); bash scripts/install-browser-deps.sh first.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import * as web from '../tests/web/browser.mjs';

const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 7;
const what = args.length ? args : ['download', 'first-frame', 'frames'];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const mib = (bytes) => (bytes / 1048576).toFixed(2) + ' MiB';
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

function download() {
  // What the page fetches before the first frame, as the server sends it (gzip level 6) and at
  // gzip's best.
  const names = ['veltrap.html', 'veltrap.js', 'veltrap.wasm', 'veltrap.data'];
  let raw = 0, level6 = 0, level9 = 0;
  console.log('file | bytes | gzip -6 | gzip -9');
  for (const name of names) {
    const bytes = fs.readFileSync(path.join(web.appDir, name));
    const six = zlib.gzipSync(bytes, {level: 6}).length;
    const nine = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length; level6 += six; level9 += nine;
    console.log(`${name} | ${bytes.length} | ${six} | ${nine}`);
  }
  console.log(`all | ${mib(raw)} | ${mib(level6)} | ${mib(level9)} (${level9} bytes)`);
}

async function firstFrame(browser) {
  // First visits (a fresh profile each: the network) and repeat visits (the service worker's
  // copy), in turns; `veltrap:shown`'s ms counts from the navigation's start.
  const server = await web.serve();
  const repeat = await browser.createBrowserContext();
  const warm = await web.newGamePage(repeat);
  await web.openGame(warm, server.url);
  await warm.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return r && r.active && r.active.state === 'activated' && !r.installing;
  }, {polling: 100});
  const first = [], again = [];
  // One game at a time, in the tab in front: a tab behind is a hidden page, which does not draw.
  await warm.goto('about:blank');
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await web.newGamePage(context);
    await page.bringToFront();
    first.push((await web.openGame(page, server.url)).ms);
    await context.close();
    await warm.bringToFront();
    again.push((await web.openGame(warm, server.url)).ms);
    await warm.goto('about:blank');
  }
  console.log(`first playable frame, first visit: median ${median(first).toFixed(0)} ms of ` +
              `${first.map((m) => m.toFixed(0)).join(' ')}`);
  console.log(`first playable frame, repeat visit: median ${median(again).toFixed(0)} ms of ` +
              `${again.map((m) => m.toFixed(0)).join(' ')}`);
  await repeat.close();
  await server.stop();
}

async function frames(browser) {
  // Autoplay at low quality for 20 s of game time; every frame the browser presents is timed
  // from requestAnimationFrame to the next, which is when the game's own frame runs.
  const server = await web.serve();
  const longest = [], medians = [];
  for (let i = 0; i < Math.min(runs, 3); ++i) {
    const context = await browser.createBrowserContext();
    const page = await web.newGamePage(context);
    await page.bringToFront();
    await page.evaluateOnNewDocument(() => {
      window.__frames = [];
      let last = 0;
      const tick = (now) => {
        if (last && window.__seen.shown) window.__frames.push(now - last);
        last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await web.openGame(page, server.url + `?autoplay&quality=low&seed=${i + 1}`);
    await web.waitForGameSeconds(page, 20, 120000);
    const times = await page.evaluate(() => window.__frames.slice(1));
    longest.push(Math.max(...times));
    medians.push(median(times));
    await context.close();
  }
  const ms = (t) => t.toFixed(1);
  console.log(`autoplay frames at low quality: the longest ${longest.map(ms).join(' ')} ms ` +
              `(median ${ms(median(longest))}); the median frame ${ms(median(medians))} ms`);
  await server.stop();
}

console.log(`machine: ${os.cpus().length} cores, load ${load()}`);
if (what.includes('download')) download();
if (what.includes('first-frame') || what.includes('frames')) {
  const browser = await web.launchBrowser();
  if (what.includes('first-frame')) await firstFrame(browser);
  if (what.includes('frames')) await frames(browser);
  await browser.close();
}
console.log(`load after: ${load()}`);
