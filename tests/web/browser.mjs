// What the browser tests and benchmarks share: Debian's chromium under puppeteer-core (never a
// browser of puppeteer's own), the build served on loopback, the game's page with its events
// collected, and touch taps through the DevTools protocol.
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath} from 'node:url';

process.env.PUPPETEER_SKIP_DOWNLOAD = '1';
const puppeteer = (await import('puppeteer-core')).default;

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/// The web build's folder: VELTRAP_WEB_APP, else build/web/app of the tree.
export const appDir = process.env.VELTRAP_WEB_APP || path.join(sourceDir, 'build/web/app');

/// The native program the browser is compared with: VELTRAP_NATIVE, else the ASan build's.
export const nativeProgram =
  process.env.VELTRAP_NATIVE || path.join(sourceDir, 'build/asan/app/veltrap');

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH: run bash scripts/install-browser-deps.sh');
}

/// A fresh folder under the system's temporary one, removed when the process ends.
export function freshDir(what) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `veltrap-${what}-`));
  process.on('exit', () => fs.rmSync(dir, {recursive: true, force: true}));
  return dir;
}

/// Headless chromium drawing WebGL on SwiftShader, with a profile of its own that talks to no
/// one but the pages it is sent to.
export async function launchBrowser() {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--mute-audio',
    // The game runs real time: a tab in the background must not be throttled by anything but the
    // page's own visibility, which the tests set themselves.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: freshDir('profile'),
    args,
    protocolTimeout: 120000,
  });
}

/// Serves `folder` with scripts/serve-web.py on a free port; `url` is the page's address.
export async function serve(folder = appDir) {
  const script = path.join(sourceDir, 'scripts/serve-web.py');
  const server = spawn('python3', [script, folder, '--port', '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const lines = readline.createInterface({input: server.stdout});
  const url = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`serve-web.py exited with ${code}`)));
    lines.once('line', (line) => {
      const found = / at (http:\S+)$/.exec(line);
      found ? resolve(found[1]) : reject(new Error(`serve-web.py said: ${line}`));
    });
  });
  server.removeAllListeners('exit');
  process.on('exit', () => server.kill());
  return {
    url,
    origin: new URL(url).origin,
    stop: () => new Promise((resolve) => {
      if (server.exitCode !== null) return resolve();
      server.once('exit', resolve);
      server.kill();
    }),
  };
}

// Runs in the page before any of its own scripts: keeps every event the game dispatches.
function collectGameEvents() {
  const seen = {events: [], adverts: [], errors: [], trace: [], shown: null};
  window.__seen = seen;
  addEventListener('veltrap:event', (e) => seen.events.push(e.detail));
  addEventListener('veltrap:advert', (e) => seen.adverts.push(e.detail));
  addEventListener('veltrap:error', (e) => seen.errors.push(e.detail));
  addEventListener('veltrap:trace', (e) => seen.trace.push(e.detail));
  addEventListener('veltrap:shown', (e) => { seen.shown = e.detail; });
}

/// A new tab of the phone's portrait size (CSS pixels; `scale` is the device pixel ratio), with
/// touch, that collects the game's events from its first script on.
export async function newGamePage(browser, {width = 540, height = 960, scale = 1} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true});
  await page.evaluateOnNewDocument(collectGameEvents);
  page.on('console', (m) => {
    if (process.env.VELTRAP_WEB_VERBOSE) console.error(`page: ${m.text()}`);
  });
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  return page;
}

/// Goes to the game at `url` and waits for its first frame with the stage and the HUD.
export async function openGame(page, url, timeout = 60000) {
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.__seen.shown !== null, {timeout, polling: 50});
  return page.evaluate(() => window.__seen.shown);
}

/// Reloads the game's page, as the player's browser button does, and waits for its first frame.
export async function reloadGame(page, timeout = 60000) {
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction(() => window.__seen.shown !== null, {timeout, polling: 50});
}

/// What the game has dispatched so far.
export const seen = (page) => page.evaluate(() => window.__seen);

/// Waits until an analytics event of that name has been dispatched.
export async function waitForEvent(page, name, timeout = 30000) {
  await page.waitForFunction((n) => window.__seen.events.some((e) => e.name === n),
                             {timeout, polling: 50}, name);
}

/// Waits until the game's clock has reached `seconds` of game time.
export async function waitForGameSeconds(page, seconds, timeout = 30000) {
  await page.waitForFunction((s) => window.veltrap.status().gameSeconds >= s,
                             {timeout, polling: 20}, seconds);
}

/// Where the UI element at `pathOfNames` is on the page, waiting until it is there.
export async function locate(page, pathOfNames, timeout = 20000) {
  const handle = await page.waitForFunction((p) => window.veltrap.locate(p), {timeout, polling: 50},
                                            pathOfNames);
  return handle.jsonValue();
}

/// A finger's tap in the middle of `rect` (CSS pixels), as a phone's touch screen sends it.
export async function touchTap(page, rect) {
  const x = rect.x + rect.w / 2;
  const y = rect.y + rect.h / 2;
  const session = await page.createCDPSession();
  const point = {x, y, radiusX: 4, radiusY: 4, force: 1, id: 1};
  await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
  await new Promise((r) => setTimeout(r, 60));
  await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await session.detach();
}

/// Hides `page` the way a phone's player does by switching apps: another tab comes to the front
/// (a blank one, opened once per browser). `showPage` brings the game back.
export async function hidePage(page) {
  const browser = page.browser();
  browser.__blank = browser.__blank || await browser.newPage();
  await browser.__blank.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', {polling: 20});
}

export async function showPage(page) {
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible', {polling: 20});
}

/// Runs the native program with `args`; under Xvfb when `window` is set.
export function runNative(args, {window = false} = {}) {
  if (!fs.existsSync(nativeProgram)) {
    throw new Error(`no native program at ${nativeProgram}: build it (cmake --preset asan && ` +
                    'cmake --build --preset asan) or set VELTRAP_NATIVE');
  }
  const command = window ? 'xvfb-run' : nativeProgram;
  const full = window ? ['-a', '-s', '-screen 0 540x960x24', nativeProgram, ...args] : args;
  return execFileSync(command, full, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {...process.env, ASAN_OPTIONS: 'detect_leaks=0'},
    timeout: 240000,
  });
}

/// How two PNG pictures of one size differ, decoded by the browser itself in a blank tab: the
/// share of pixels whose largest channel difference is over `threshold` (of 255), and the mean
/// absolute difference of all channels.
export async function compareImages(browser, pngA, pngB, threshold = 24) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (a, b, limit) => {
      const decode = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [x, y] = [await decode(a), await decode(b)];
      if (x.width !== y.width || x.height !== y.height) {
        return {sizes: [[x.width, x.height], [y.width, y.height]]};
      }
      let differing = 0;
      let sum = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let largest = 0;
        for (let c = 0; c < 3; ++c) {
          const d = Math.abs(x.data[i + c] - y.data[i + c]);
          sum += d;
          largest = Math.max(largest, d);
        }
        if (largest > limit) ++differing;
      }
      const pixels = x.width * x.height;
      return {
        sizes: [[x.width, x.height]],
        differing: differing / pixels,
        mean: sum / (3 * pixels),
      };
    }, Buffer.from(pngA).toString('base64'), Buffer.from(pngB).toString('base64'), threshold);
  } finally {
    await page.close();
  }
}
