// The load: the files the page loads itself (the module and the run-time
// files) fetched, each checked against the size and SHA-256 its build names,
// with the bytes counted as they come and said in the load line; the module
// started on them, and the game folder made with them and the files the
// browser's storage keeps.
// A file the network fails is tried again after a short pause; one that comes
// whole but is not the build's is asked for once more past the browser's HTTP
// cache. What still fails is told apart: missing on the server, damaged (or of
// another build), or unreachable.
// Needs: the page (page.js: Module, $).
'use strict';

class LoadFailure extends Error {
  // kind: 'missing', 'damaged' or 'unreachable'; why: for unreachable, what happened.
  constructor(name, kind, why = '') {
    super(kind === 'missing' ? `${name} is missing on the server.` :
          kind === 'damaged' ? `${name} is damaged, or of another build.` :
          `${name} could not be fetched: ${why}.`);
    this.file = name;
    this.kind = kind;
    this.stalled = why === LOAD_RULES.silent;
  }
}

const LOAD_RULES = {
  stallMs: 6000,             // no byte for this long: the server is taken as not answering
  pausesMs: [250, 750, 1500],  // before each new try of a file the network failed
  silent: 'the server did not answer',
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function hexOf(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One fetch of the file: its bytes, with onBytes(n) told the count so far.
async function fetchOnce(name, cache, onBytes) {
  const abort = new AbortController();
  let timer = 0;
  const watch = () => {
    clearTimeout(timer);
    timer = setTimeout(() => abort.abort(), LOAD_RULES.stallMs);
  };
  const failed = (why) => new LoadFailure(name, 'unreachable',
                                          abort.signal.aborted ? LOAD_RULES.silent : why);
  watch();
  try {
    let response;
    try {
      response = await fetch(name, {cache, signal: abort.signal});
    } catch (e) {
      throw failed('the server cannot be reached');
    }
    if (response.status === 404 || response.status === 410) throw new LoadFailure(name, 'missing');
    if (!response.ok) throw failed(`the server answered ${response.status}`);
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      watch();
      let part;
      try {
        part = await reader.read();
      } catch (e) {
        throw failed('the transfer broke off');
      }
      if (part.done) break;
      chunks.push(part.value);
      size += part.value.length;
      onBytes(size);
    }
    // Some browsers end a body cut off by the server as if it were whole.
    const announced = Number(response.headers.get('Content-Length'));
    if (!response.headers.get('Content-Encoding') && size < announced) {
      throw failed('the transfer broke off');
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  } finally {
    clearTimeout(timer);
  }
}

// Whether bytes are the file the build names: by its SHA-256 where the page has
// the digest (a secure context), else by its size.
async function isTheBuilds(bytes, [size, sum]) {
  if (bytes.length !== size) return false;
  if (!(self.crypto && crypto.subtle)) return true;
  return hexOf(await crypto.subtle.digest('SHA-256', bytes)) === sum;
}

// What fetch(cache) gives, or a LoadFailure: tried again after a pause while
// the network fails it. fetch(cache) answers null to be asked again past the
// browser's HTTP cache.
async function fetchTried(fetch) {
  let cache = 'default';
  for (let tries = 0; ; ++tries) {
    try {
      const got = await fetch(cache);
      if (got) return got;
      cache = 'reload';
    } catch (e) {
      if (!(e instanceof LoadFailure) || e.kind !== 'unreachable' || e.stalled ||
          tries >= LOAD_RULES.pausesMs.length) throw e;
      await pause(LOAD_RULES.pausesMs[tries]);
    }
  }
}

// The file's bytes, or a LoadFailure. expected: [size, sha256], or undefined
// for a file the build does not name (which then is missing).
async function fetchFile(name, expected, onBytes = () => {}) {
  if (!expected) throw new LoadFailure(name, 'missing');
  return fetchTried(async (cache) => {
    const bytes = await fetchOnce(name, cache, onBytes);
    if (await isTheBuilds(bytes, expected)) return bytes;
    if (cache === 'reload') throw new LoadFailure(name, 'damaged');
    return null;
  });
}

// What this build's page fetches itself, with each file's size and SHA-256.
const FILES = JSON.parse(document.body.dataset.files || '{}');
const PROGRAM_FILES = ['programs.js', 'programs.wasm'];
const RUNTIME_FILES = Object.keys(FILES).filter((name) => !PROGRAM_FILES.includes(name));
const PROGRESS_AFTER_MS = 100;  // a load that takes longer shows how far it has come

let moduleReady = null;  // the module started: settles once it runs, or cannot
let moduleRuns = false;
let folderMade = false;  // the game folder made and the storage opened
const inFolder = new Set();  // the run-time files written into the game folder

// The load line: how far the first load has come, or what failed, with Retry.
function sayLoad(words, retry = null) {
  $('load-words').textContent = words;
  $('retry').hidden = !retry;
  $('retry').onclick = retry;
  $('load').hidden = !words;
}

// programs.wasm compiled as soon as it has come whole, while programs.js may
// still be coming; a module that does not compile is damaged.
function compiled(bytes) {
  return WebAssembly.compile(bytes).catch(() => {
    throw new LoadFailure('programs.wasm', 'damaged');
  });
}

// The module: programs.js run once its bytes are the build's, on the module
// compiled from programs.wasm, which the page fetched and checked itself.
function startModule(script, wasm) {
  moduleReady = new Promise((resolve, reject) => {
    Module.onRuntimeInitialized = () => { moduleRuns = true; resolve(); };
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then(
        (instance) => receive(instance, wasm),
        () => reject(new LoadFailure('programs.wasm', 'damaged')));
      return {};
    };
    // From the checked bytes themselves, which the browser parses as they load.
    const tag = document.createElement('script');
    const damaged = () => reject(new LoadFailure('programs.js', 'damaged'));
    tag.src = URL.createObjectURL(new Blob([script], {type: 'text/javascript'}));
    tag.onload = () => {
      URL.revokeObjectURL(tag.src);
      if (typeof FS === 'undefined') damaged();
    };
    tag.onerror = damaged;
    document.body.appendChild(tag);
  });
  moduleReady.catch(() => {});
}

// The module (the first time) and the run-time files not in the game folder
// yet, each fetched anew: a file the site lacks is simply not there, as in a
// game folder without it; a file the network fails, or a damaged one, fails
// the load. The first load shows the bytes come so far.
async function loadFiles() {
  const got = {};
  const progress = () => {
    if (moduleReady || !$('retry').hidden) return;
    const kb = (n) => Math.round(n / 1000);
    const sum = (sizes) => sizes.reduce((all, n) => all + n, 0);
    const total = sum(Object.values(FILES).map(([size]) => size));
    sayLoad(`Loading the game: ${kb(sum(Object.values(got)))} of ${kb(total)} KB`);
  };
  const counted = (name) => (n) => {
    got[name] = n;
    if (!$('load').hidden) progress();
  };
  // Looked at by animation frames, which a page that shows nothing has no use for.
  const begun = performance.now();
  let frame = 0;
  const look = () => {
    if (performance.now() - begun >= PROGRESS_AFTER_MS) progress();
    else frame = requestAnimationFrame(look);
  };
  frame = requestAnimationFrame(look);
  try {
    const absent = (e) => {
      if (e.kind === 'missing') return null;
      throw e;
    };
    const runtime = Promise.all(RUNTIME_FILES.filter((name) => !inFolder.has(name)).map(
      async (name) => [name, await fetchFile(name, FILES[name], counted(name)).catch(absent)]));
    runtime.catch(() => {});
    if (!moduleReady) {
      const [script, wasm] = await Promise.all(
        PROGRAM_FILES.map((name) => fetchFile(name, FILES[name], counted(name))
          .then((bytes) => (name.endsWith('.wasm') ? compiled(bytes) : bytes))));
      startModule(script, wasm);
    }
    await moduleReady;
    const files = await runtime;
    if (!folderMade) {
      FS.mkdir(Module.gameDir);
      FS.chdir(Module.gameDir);
      folderMade = true;
      await Module.openStorage();
    }
    for (const [name, data] of files) {
      if (!data) continue;
      FS.writeFile(Module.gameDir + '/' + name, data);
      inFolder.add(name);
    }
  } finally {
    cancelAnimationFrame(frame);
  }
}
