// The offline keeper: after one visit, the site's files come from a cache of
// this build's own, so the page loads and both programs play with no network.
// A new build is kept whole in a cache of its own before it is used: each file
// is checked against the build's list, and a server caught halfway through an
// upload fails the install, so the build before goes on. The new worker then
// waits until the page asks for it (its Update button) or until no page of the
// old build is open; a page never mixes two builds. param.dat lives in
// IndexedDB, which no worker touches.
'use strict';

const BUILD = '@BUILD_ID@';
const FILES = @SITE_FILES@;  // each file of the build, with its SHA-256
// Named by the worker's scope as well: two copies of the site on one server
// (under /games/turtles/ and /games/turtles-beta/, say) each keep their own,
// and each removes only its own older builds.
const SCOPE_TAG = '@' + self.registration.scope;
const CACHE = 'turtles-' + BUILD + SCOPE_TAG;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of the build, checked against its sum. It is asked for as the
// browser's HTTP cache has it, revalidated, which on a first visit costs next to
// nothing; bytes that fail the sum are asked for again past that cache
// altogether: it can hold the bytes of a failed upload, and a server that
// answers 304 to a file not newer than those (a fix copied with its older
// dates, a rollback) would hand them back for every install.
async function fetchChecked(name) {
  // The page as the visit fetched it: its folder's own address.
  const url = name === 'index.html' ? self.registration.scope : name;
  let failure = null;
  for (const cache of ['no-cache', 'reload']) {
    const response = await fetch(url, {cache});
    if (!response.ok) {
      failure = new Error(`${name}: HTTP ${response.status}`);
      continue;
    }
    const sum = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (sum === FILES[name]) return response;
    failure = new Error(`${name} is not the one of build ${BUILD}`);
  }
  throw failure;
}

async function keepBuild() {
  const responses = await Promise.all(
      Object.keys(FILES).map(async (name) => [name, await fetchChecked(name)]));
  const cache = await caches.open(CACHE);
  await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('turtles-') && name.endsWith(SCOPE_TAG) && name !== CACHE) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;  // not the build's
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(name))
    .then((kept) => kept || fetch(request)));
});
