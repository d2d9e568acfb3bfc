// The game played in Debian's chromium as a phone's player plays it: the first screen against the
// desktop's, touch taps, the record across a reload, one tab per record, the page in the
// background, autoplay, and the same game as the native build for the same seed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import * as web from './browser.mjs';

const SHOOT = 'Canvas/MapRoot/MainUI/Offset/buttonShoot';
const SUCCESS_ON = 'Canvas/UIRoot/SuccessPage/tick_img';

let browser;
before(async () => { browser = await web.launchBrowser(); });
after(async () => { await browser.close(); });

// Each test plays on an origin of its own, so on a record of its own.
async function freshGame(query, size) {
  const server = await web.serve();
  const page = await web.newGamePage(browser, size);
  await web.openGame(page, server.url + query);
  return {server, page};
}

test('the first screen is the desktop\'s ES 3.0 picture', {timeout: 180000}, async () => {
  // One second in, at a fixed frame length on both sides: the stage and the HUD are up, and only
  // the level's obstacle and the shoot button's glow move in the few frames a screenshot may lag.
  const dataDir = web.freshDir('native');
  const nativeShot = path.join(dataDir, 'first-screen.png');
  web.runNative(['--gl', 'es3', '--quality', 'low', '--seed', '3', '--frame-ms', '33.333',
                 '--at', '1', '--screenshot', nativeShot, '--data-dir', dataDir],
                {window: true});
  const {server, page} = await freshGame('?seed=3&quality=low&frame-ms=33.333');
  await web.waitForGameSeconds(page, 1);
  const browserShot = await page.screenshot({type: 'png'});
  fs.writeFileSync(path.join(dataDir, 'browser.png'), browserShot);
  const difference = await web.compareImages(browser, fs.readFileSync(nativeShot), browserShot);
  // Two native pictures a third of a second apart differ in 2.3 % of their pixels (mean 1.8);
  // the first frame against this one, in 8 % (mean 8.8).
  assert.deepEqual(difference.sizes, [[540, 960]]);
  assert.ok(difference.differing <= 0.04 && difference.mean <= 4,
            `${(100 * difference.differing).toFixed(2)} % of the pixels differ, mean ` +
            `${difference.mean.toFixed(2)} (pictures in ${dataDir})`);
  await page.close();
  await server.stop();
});

// Level 1's and level 2's obstacles leave the shot line clear from 1 s to 2.5 s after the level
// starts; a tap then clears the level.
async function clearLevel(page, level) {
  const start = (await page.evaluate(() => window.veltrap.status())).gameSeconds;
  await web.waitForGameSeconds(page, start + 1.2);
  await web.touchTap(page, await web.locate(page, SHOOT));
  await web.waitForEvent(page, `Lv${level}_1Pass`);
}

test('a touch tap clears level 1, and after a reload the game goes on at level 2',
     {timeout: 180000}, async () => {
  const {server, page} = await freshGame('?seed=3');
  await clearLevel(page, 1);
  await web.touchTap(page, await web.locate(page, SUCCESS_ON));
  await page.waitForFunction((p) => window.veltrap.locate(p) === null, {polling: 50}, SUCCESS_ON);
  await web.reloadGame(page);
  await clearLevel(page, 2);
  const names = (await web.seen(page)).events.map((e) => e.name);
  assert.ok(!names.includes('Lv1_1Pass'), `after the reload: ${names.join(' ')}`);
  await page.close();
  await server.stop();
});

test('a second tab on the same record is refused and says so; the first plays on',
     {timeout: 120000}, async () => {
  const {server, page} = await freshGame('?seed=3');
  const second = await web.newGamePage(browser);
  await second.goto(server.url + '?seed=3', {waitUntil: 'load'});
  await second.waitForFunction(() => window.__seen.errors.length > 0,
                               {polling: 50, timeout: 60000});
  const told = await second.evaluate(() => {
    const problem = document.getElementById('problem');
    const page = problem.hidden ? '' : problem.innerText;
    return {message: window.__seen.errors[0].message, page};
  });
  assert.match(told.message, /another tab/);
  assert.ok(told.page.includes(told.message), `the page shows: ${told.page}`);
  await second.close();
  const now = (await page.evaluate(() => window.veltrap.status())).gameSeconds;
  await web.waitForGameSeconds(page, now + 0.5);
  await page.close();
  await server.stop();
});

test('a hidden page pauses the game, which goes on once it is shown', {timeout: 120000},
     async () => {
  const {server, page} = await freshGame('?seed=3');
  await web.waitForGameSeconds(page, 0.5);
  await web.hidePage(page);
  const status = () => page.evaluate(() => window.veltrap.status());
  const hidden = await status();
  await new Promise((r) => setTimeout(r, 1000));
  const later = await status();
  assert.equal(later.paused, true);
  assert.equal(later.gameSeconds, hidden.gameSeconds);
  await web.showPage(page);
  await web.waitForGameSeconds(page, later.gameSeconds + 0.5, 10000);
  assert.equal((await status()).paused, false);
  await page.close();
  await server.stop();
});

describe('autoplay with a fixed frame length', () => {
  // Levels 1 to 3 take about 9 s of game time; 30 frames a second is what SwiftShader manages.
  const SECONDS = 10;
  const FRAME_MS = '33.333';
  let events;
  let browserTrace;
  let nativeTrace;
  before(async () => {
    const dataDir = web.freshDir('native');
    const traceFile = path.join(dataDir, 'trace.jsonl');
    // The page's Android side behaves as the desktop's when no host page answers.
    web.runNative(['--headless', '--android', 'desktop', '--autoplay', '--seed', '5',
                   '--frame-ms', FRAME_MS, '--seconds', String(SECONDS + 1), '--trace', traceFile,
                   '--data-dir', dataDir]);
    const within = (line) => JSON.parse(line).t < SECONDS * 1000;
    nativeTrace = fs.readFileSync(traceFile, 'utf8').split('\n').filter((l) => l && within(l));
    const {server, page} = await freshGame(`?autoplay&seed=5&trace&frame-ms=${FRAME_MS}`);
    await web.waitForGameSeconds(page, SECONDS, 120000);
    const run = await web.seen(page);
    events = run.events.map((e) => e.name);
    browserTrace = run.trace.filter(within);
    await page.close();
    await server.stop();
  });

  test('plays several levels', () => {
    for (const level of [1, 2, 3]) {
      assert.ok(events.includes(`Lv${level}_1Pass`), `events: ${events.join(' ')}`);
    }
  });

  test('traces the same game as the native build for the same seed', () => {
    assert.ok(nativeTrace.length > 20);
    assert.deepEqual(browserTrace, nativeTrace);
  });
});
