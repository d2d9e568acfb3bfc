// The game's page in Debian's chromium: the canvas and its WebGL 2 context, the loading bar, the
// message for a browser without WebGL 2, and the offline copy the service worker keeps.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import * as web from './browser.mjs';

let browser;
before(async () => { browser = await web.launchBrowser(); });
after(async () => { await browser.close(); });

test('the game draws on a WebGL 2 canvas that fills the portrait viewport, and a lost context is ' +
     'told', async () => {
  const server = await web.serve();
  const page = await web.newGamePage(browser);
  await web.openGame(page, server.url + '?seed=3');
  const look = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return {
      // A canvas answers only the kind of context it was made with.
      webgl2: canvas.getContext('webgl2') !== null,
      box: [box.x, box.y, box.width, box.height],
      loadingShown: !document.getElementById('loading').hidden,
    };
  });
  assert.deepEqual(look, {webgl2: true, box: [0, 0, 540, 960], loadingShown: false});
  // The browser may take the GPU back at any time; the player is told, and offered a reload.
  await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
                                .getExtension('WEBGL_lose_context').loseContext());
  await page.waitForSelector('#problem-reload:not([hidden])', {timeout: 10000});
  await page.close();
  await server.stop();
});

test('the loading bar fills as the program and its data arrive', {timeout: 120000}, async () => {
  const server = await web.serve();
  const page = await web.newGamePage(browser);
  const session = await page.createCDPSession();
  // A phone's connection: 4 MB/s, so the download takes long enough to be watched.
  await session.send('Network.emulateNetworkConditions',
                     {offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 1e6});
  await page.evaluateOnNewDocument(() => {
    window.__bar = [];
    addEventListener('DOMContentLoaded', () => {
      const bar = document.querySelector('#bar div');
      new MutationObserver(() => window.__bar.push(parseFloat(bar.style.width) || 0))
          .observe(bar, {attributes: true});
    });
  });
  await web.openGame(page, server.url + '?seed=3');
  const widths = await page.evaluate(() => window.__bar);
  assert.ok(widths.some((w) => w > 5 && w < 90), `the bar went ${widths.join(' ')}`);
  assert.deepEqual(widths, [...widths].sort((a, b) => a - b), 'the bar never goes back');
  await session.detach();
  await page.close();
  await server.stop();
});

test('a browser without WebGL 2 is told so, and the program is not downloaded', async () => {
  const server = await web.serve();
  const page = await web.newGamePage(browser);
  await page.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname));
  await page.goto(server.url, {waitUntil: 'load'});
  const problem = await page.$eval('#problem', (e) => ({shown: !e.hidden, text: e.textContent}));
  assert.equal(problem.shown, true);
  assert.match(problem.text, /needs WebGL 2/);
  assert.deepEqual(asked.filter((p) => /\.(js|wasm|data)$/.test(p)), []);
  await page.close();
  await server.stop();
});

async function cacheNames(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return caches.keys();
  });
}

// The service worker has the build whole once it is active.
async function waitForOfflineCopy(page) {
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated' &&
           !registration.installing && !registration.waiting;
  }, {polling: 100, timeout: 60000});
}

test('the second visit plays with the server stopped', {timeout: 120000}, async () => {
  const server = await web.serve();
  const page = await web.newGamePage(browser);
  await web.openGame(page, server.url + '?seed=3');
  await waitForOfflineCopy(page);
  await server.stop();
  await web.reloadGame(page);
  // A new tab too, once the one before has let go of the record.
  await page.close();
  const fresh = await web.newGamePage(browser);
  await web.openGame(fresh, server.url + '?seed=4');
  await fresh.close();
});

// A copy of the build the test can change, served on its own origin (its own service worker).
function copyOfBuild() {
  const site = web.freshDir('site');
  fs.cpSync(web.appDir, site, {recursive: true});
  return site;
}

// Makes `site` another build: its page carries `mark`, and its service worker knows the new bytes.
function rebuild(site, mark) {
  fs.appendFileSync(path.join(site, 'veltrap.html'), `<!-- ${mark} -->\n`);
  execFileSync('cmake', [`-DAPP_DIR=${site}`,
                         `-DTEMPLATE=${path.join(web.sourceDir, 'web/service-worker.js')}`, '-P',
                         path.join(web.sourceDir, 'web/stamp_service_worker.cmake')],
               {stdio: 'ignore'});
}

// Asks the server for a new build, as the browser does on a visit, from a tab of the origin that
// does not play (the manifest, shown as text); says whether one now waits to take over.
async function checkForUpdate(url) {
  const side = await browser.newPage();
  await side.goto(new URL('veltrap.webmanifest', url).href);
  const found = await side.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    while (registration.installing) await new Promise((r) => setTimeout(r, 50));
    return registration.waiting ? 'waiting' : 'none';
  });
  await side.close();
  return found;
}

// The player comes back in a new tab.
async function visit(url) {
  const page = await web.newGamePage(browser);
  await web.openGame(page, url);
  return page;
}

const buildMark = (page) => page.evaluate(() => {
  const marks = [...document.childNodes, ...document.documentElement.childNodes]
      .filter((n) => n.nodeType === Node.COMMENT_NODE).map((n) => n.data.trim());
  return marks.join(' ');
});

test('a new build replaces the old one whole, and a half-updated server changes nothing',
     {timeout: 240000}, async () => {
  const site = copyOfBuild();
  rebuild(site, 'build A');
  const server = await web.serve(site);
  let page = await visit(server.url);
  await waitForOfflineCopy(page);
  await page.close();
  // The first visit ran from the network; this one from the copy of build A.
  page = await visit(server.url);
  const [cacheOfA] = await cacheNames(page);

  // Build B comes whole while the player plays build A; the next visit runs B.
  rebuild(site, 'build B');
  assert.equal(await checkForUpdate(server.url), 'waiting');
  await page.close();
  page = await visit(server.url);
  assert.match(await buildMark(page), /build B$/);
  const cachesOfB = await cacheNames(page);
  assert.equal(cachesOfB.length, 1);
  assert.notEqual(cachesOfB[0], cacheOfA);

  // The server's worker names build C while its page is some other: the worker never installs,
  // and the player goes on with build B, whole.
  rebuild(site, 'build C');
  fs.appendFileSync(path.join(site, 'veltrap.html'), '<!-- not of build C -->\n');
  assert.equal(await checkForUpdate(server.url), 'none');
  await page.close();
  page = await visit(server.url);
  assert.match(await buildMark(page), /build B$/);
  assert.deepEqual(await cacheNames(page), cachesOfB);
  await page.close();
  await server.stop();
});
