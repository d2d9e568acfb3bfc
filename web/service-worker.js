// Keeps one whole build of the game in the browser so it starts with no network. The build step
// fills in the build's name (a hash of all its files) and each file's SHA-256: a cache holds one
// build only, is filled only with files whose bytes match, and replaces the one before it whole.
'use strict';

const BUILD = '@VELTRAP_BUILD_HASH@';
const CACHE = 'veltrap-' + BUILD;
const FILES = @VELTRAP_BUILD_FILES@;
const PAGE = 'veltrap.html';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(name) {
  // Straight from the server: an HTTP cache could hold a file of another build.
  const response = await fetch(new Request(name, {cache: 'no-store'}));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== FILES[name]) {
    throw new Error(`${name} is not of build ${BUILD} (the server has another)`);
  }
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      for (const name of Object.keys(FILES)) await cache.put(name, await fetchChecked(name));
    } catch (error) {
      // Half a build is no build: the next visit tries again from nothing.
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('veltrap-') && name !== CACHE) await caches.delete(name);
    }
  })());
});

// A page that has not started the program yet asks the waiting build to take over.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

function nameInScope(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  return name === '' ? PAGE : name;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = nameInScope(new URL(request.url));
  if (name === null || !(name in FILES)) return;
  // The page's options are in its query string; the file is the same for all of them.
  event.respondWith((async () => {
    const cached = await (await caches.open(CACHE)).match(name);
    return cached || fetch(request);
  })());
});
