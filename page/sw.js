// The offline keeper: after one visit, the site's files come from a cache of
// this build's own, so the page loads and both programs play with no network.
// A new build is kept whole in a cache of its own before it is used: each file
// is checked against the build's list, and a server caught halfway through an
// upload fails the install, so the build before goes on. The new worker then
// waits until the page asks for it (its Update button) or until no page of the
// old build is open; a page never mixes two builds: each page tells the
// worker its build, and a page of an older build still open when a newer one
// took over gets its files from that build's cache, kept until its last page
// has closed. The files a page needs only for what a player seldom asks for
// (the clips' encoder) are kept the first time a page of the build asks for
// them, checked as the others. param.dat lives in IndexedDB, which no worker
// touches.
'use strict';

const BUILD = '@BUILD_ID@';
const FILES = @SITE_FILES@;  // each file of the build, with its SHA-256
const LATER = new Set(@LATER_FILES@);  // those of them kept when first asked for
// Named by the worker's scope as well: two copies of the site on one server
// (under /games/turtles/ and /games/turtles-beta/, say) each keep their own,
// and each removes only its own older builds.
const SCOPE_TAG = '@' + self.registration.scope;
const cacheOf = (build) => 'turtles-' + build + SCOPE_TAG;
const CACHE = cacheOf(BUILD);
// Which open page is of which build, as the pages told it: kept in the build's
// cache, so that it outlives the worker's stops, and read by the next build's
// worker when it takes over.
const PAGES = '.pages';
let pages = null;  // a promise of {client id: build}

async function readPages(cacheName) {
  const kept = await (await caches.open(cacheName)).match(PAGES);
  return kept ? kept.json() : {};
}

function pagesNow() {
  if (!pages) pages = readPages(CACHE).catch(() => ({}));
  return pages;
}

// Keeps what the pages told of the open ones, and drops the caches of builds
// no open page is of: of every other build of this scope when taking over,
// else of those kept for pages that have closed since.
let keeping = Promise.resolve();  // one change of the pages after the other
function changePages(change, taking = false) {
  keeping = keeping.then(() => pagesNow()).then((told) => keepPages(change(told), taking))
    .catch(() => {});
  return keeping;
}

async function keepPages(told, taking) {
  const open = new Set((await self.clients.matchAll({type: 'window', includeUncontrolled: true}))
                       .map((client) => client.id));
  const kept = {};
  for (const [id, build] of Object.entries(told)) if (open.has(id)) kept[id] = build;
  pages = Promise.resolve(kept);
  await (await caches.open(CACHE)).put(PAGES, new Response(JSON.stringify(kept)));
  const used = new Set(Object.values(kept).map(cacheOf).concat(CACHE));
  const older = taking ? (await caches.keys()).filter((name) => name.startsWith('turtles-') &&
                                                      name.endsWith(SCOPE_TAG)) :
                         Object.values(told).map(cacheOf);
  for (const name of new Set(older)) if (!used.has(name)) await caches.delete(name);
}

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
  const responses = await Promise.all(Object.keys(FILES).filter((name) => !LATER.has(name))
      .map(async (name) => [name, await fetchChecked(name)]));
  const cache = await caches.open(CACHE);
  await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

// Taking over: the pages open now are of the builds they told the workers
// before (the page that asked for this build excepted: it loads it at once);
// their caches stay while they are open.
let asker = null;
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const told = {};
    for (const name of await caches.keys()) {
      if (name.startsWith('turtles-') && name.endsWith(SCOPE_TAG)) {
        Object.assign(told, await readPages(name).catch(() => ({})));
      }
    }
    delete told[asker];
    await changePages((now) => ({...told, ...now}), true);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  const id = event.source && event.source.id;
  if (event.data === 'take over') {
    asker = id;
    self.skipWaiting();
  } else if (event.data && typeof event.data.build === 'string' && id) {
    event.waitUntil(changePages((told) => ({...told, [id]: event.data.build})));
  }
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
  if (request.mode === 'navigate') event.waitUntil(changePages((told) => told));
  event.respondWith((async () => {
    // A page of an older build gets its own build's file, or none.
    const build = event.clientId && (await pagesNow())[event.clientId];
    if (build && build !== BUILD) {
      const theirs = cacheOf(build);
      const kept = (await caches.has(theirs)) && await (await caches.open(theirs)).match(name);
      return kept || Response.error();
    }
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    if (kept || !LATER.has(name)) return kept || fetch(request);
    try {
      const response = await fetchChecked(name);
      await cache.put(name, response.clone());
      return response;
    } catch (error) {
      return new Response(null, {status: 503, statusText: 'Not this build\'s'});
    }
  })());
});
