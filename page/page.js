// The page: does what ./run does. Setup runs first when the player has no
// param.dat, then turtles; the Setup button chooses the processor class again.
// When a program ends, its text screen is shown with its exit code, and a
// button plays again.
'use strict';

const NOTICES = {
  refused: 'The browser refused its storage: the processor class is kept for this visit only.',
  full: 'The browser\'s storage is full: the processor class is kept for this visit only.',
  stuck: 'The browser\'s storage did not answer: the processor class is kept for this visit only.',
  unreadable: 'The browser\'s storage could not be read: the processor class is kept for this ' +
              'visit only.',
  damaged: 'A damaged entry in the browser\'s storage was found and removed.',
};
const NOT_SERVED = 'The game must be served by a web server, not opened as a file: run ' +
                   './run web, or serve the site\'s folder with any static web server.';
const UNKEPT = {
  update: 'A new build of the game is on the server, but it could not be fetched whole: ' +
          'this build plays on.',
  first: 'The game could not be kept for offline play: it plays while the site can be reached.',
  lost: 'The site no longer keeps the game for offline play.',
  unchecked: 'The server\'s offline worker could not be read: this build plays on.',
};

const $ = (id) => document.getElementById(id);
let text = '';          // what the running program wrote on its text screen
let wanted = null;      // what runs after the program that is asked to stop: a program,
                        // or a function that runs another thing (a replay)
let asked = null;       // the program asked for while the page loaded

var Module = {
  canvas: $('screen'),
  stage: $('stage'),
  onConsole: (bytes) => { text += bytes; },
  onStorageProblem: (reason) => {
    $('notice').textContent = NOTICES[reason] || NOTICES.refused;
    $('notice').hidden = false;
  },
};

// What this build's page fetches itself, with each file's size and SHA-256.
const FILES = JSON.parse(document.body.dataset.files || '{}');
const PROGRAM_FILES = ['programs.js', 'programs.wasm'];
const RUNTIME_FILES = Object.keys(FILES).filter((name) => !PROGRAM_FILES.includes(name));
const PROGRESS_AFTER_MS = 100;  // a load that takes longer shows how far it has come

let moduleReady = null;  // the module started: settles once it runs, or cannot
let moduleRuns = false;
let loaded = false;      // the first load is done: the page's other parts follow
let folderMade = false;  // the game folder made and the storage opened
let loading = null;      // the load under way, until the module and the files are there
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

// The files, then the play: a failure is said in the load line, whose Retry
// tries again (a module that ran but could not start needs the page anew).
async function loadThenPlay(withSetup) {
  if (loading) return;
  if (!$('load').hidden) sayLoad('Loading the game');  // tried again: the failure is past
  loading = loadFiles();
  try {
    await loading;
  } catch (error) {
    console.warn(error);
    const words = error instanceof LoadFailure ? error.message :
                  `The game could not start: ${error}`;
    sayLoad(words, moduleReady && !moduleRuns ?
      () => location.reload() : () => loadThenPlay(withSetup));
    return;
  } finally {
    loading = null;
  }
  sayLoad('');
  const first = !loaded;
  loaded = true;
  withSetup = withSetup || asked === 'setup';
  asked = null;
  // A link that carries a recording plays it first, with the recordings' panel.
  const link = first && location.hash.startsWith(
    Module.ccall('web_recordings_names', 'string', [], []).split('\t')[2]);
  if (link) {
    await loadRecordings();
    if (typeof Recordings === 'undefined' || !await Recordings.playLink(location.hash)) {
      play(withSetup);
    }
  } else {
    play(withSetup);
  }
  if (first) {
    touchPad();
    requestAnimationFrame(() => setTimeout(keepOffline));
    if (!link) requestAnimationFrame(() => setTimeout(loadRecordings));
  }
}

function hasParam() {
  try {
    FS.stat(Module.gameDir + '/param.dat');
    return true;
  } catch (e) {
    return false;
  }
}

// After a program, the canvas keeps the text screen it ended with; where it
// left none (or the page has a word to add), the text stands in below.
function show(running, onCanvas = false) {
  $('screen').hidden = !running && !onCanvas;
  $('textscreen').hidden = running || onCanvas;
  $('again').hidden = running;
}

async function runProgram(name) {
  text = '';
  show(true);
  $('status').textContent = name;
  delete $('status').dataset.exitCode;
  const code = await Module.ccall('web_run', 'number', ['string'], [name], {async: true});
  return code;
}

function ended(name, code, remark) {
  $('textscreen').textContent = text + (remark ? remark + '\n' : '');
  $('status').textContent = `${name} ended: exit code ${code}`;
  $('status').dataset.exitCode = String(code);
  $('status').dataset.program = name;
  show(false, Module.textScreenShown && !remark);
}

// One play, as ./run: setup when there is no processor class yet (or when
// asked for), then the game.
async function play(withSetup) {
  wanted = null;
  let name = 'setup';
  let code = 0;
  if (withSetup || !hasParam()) {
    code = await runProgram(name);
    if (wanted) return afterStop();
    if (code !== 0) return ended(name, code);
    if (!hasParam()) return ended(name, code, 'No processor class chosen: Setup chooses one.');
  }
  name = 'turtles';
  code = await runProgram(name);
  if (wanted) return afterStop();
  return ended(name, code);
}

// Setup and Play again. While the page loads, Setup is kept for when the
// files are there; after a failed load, either tries the load again.
function start(program) {
  if (Module.programRunning && Module.programRunning()) {
    wanted = program;  // the running program ends at its next look at the page
    Module.requestStop();
    return;
  }
  if (typeof program === 'function') return program();
  if (loading) {
    if (program === 'setup') asked = 'setup';
    return;
  }
  loadThenPlay(program === 'setup');
}

// What was asked for while a run was ending.
function afterStop() {
  const next = wanted;
  wanted = null;
  start(next);
}

// The kept recordings and their panel (recordings_store.js, recordings.js):
// fetched once the game shows, or first when the link carries a recording.
function loadRecordings() {
  return loadScript('recordings_store.js').then((ok) => ok && loadScript('recordings.js'));
}

// A script of the site fetched and run: whether it was.
function loadScript(src) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve(true);
    script.onerror = () => { script.remove(); resolve(false); };
    document.body.appendChild(script);
  });
}

// The key pad and the finger as the mouse, on a device whose main pointer is
// coarse (pad.js): fetched only there, and once.
function touchPad() {
  const coarse = matchMedia('(pointer: coarse)');
  const load = () => {
    if (!coarse.matches || $('pad-script')) return;
    const script = document.createElement('script');
    script.id = 'pad-script';
    script.src = 'pad.js';
    document.body.appendChild(script);
  };
  coarse.addEventListener('change', load);
  load();
}

// The offline worker (sw.js) keeps this build. A newer build, once kept whole,
// waits for the Update button (or for every page of this one to close); then
// the page loads again, all of it from the new build. Each worker that comes
// to control the page is told the page's build, so that the page gets that
// build's files from it. A worker that cannot be had is said in one line:
// where the site has none any more, the one kept lets the page go, and Update
// loads the site's build from the server.
function keepOffline() {
  // The manifest (and the browser's look at the icons it names) only after the
  // first frame: it serves the installer, not the game.
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.appendChild(manifest);
  const workers = navigator.serviceWorker;
  if (!workers) return;
  const hadController = workers.controller !== null;
  const tell = () => {
    if (workers.controller) workers.controller.postMessage({build: document.body.dataset.build});
  };
  const unkept = (words) => {
    $('unkept').textContent = words;
    $('unkept').hidden = false;
  };
  let asked = false;
  tell();
  $('take-update').addEventListener('click', () => {
    asked = true;
    workers.getRegistration().then((registration) => {
      if (registration && registration.waiting) registration.waiting.postMessage('take over');
      else location.reload();  // taken over already, from another page, or let go
    }, () => location.reload());
  });
  // Kept already, the page looks for the site's worker itself (its look at a
  // visit fails unsaid): offline, nothing answers, and the kept build plays on.
  const failed = async (error) => {
    console.warn('The page is not kept for offline play:', error);
    if (!workers.controller) return unkept(UNKEPT.first);
    const answer = await fetch('sw.js', {cache: 'no-store'}).catch(() => null);
    if (!answer) return;
    if (answer.status !== 404 && answer.status !== 410) return unkept(UNKEPT.unchecked);
    const registration = await workers.getRegistration();
    if (registration) await registration.unregister();
    unkept(UNKEPT.lost);
    $('update').hidden = false;
  };
  workers.register('sw.js').then((registration) => {
    const ready = () => { $('update').hidden = false; $('unkept').hidden = true; };
    // A worker that ends before it was installed could not keep its build whole.
    const watch = (worker) => worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && workers.controller) ready();
      if (worker.state === 'redundant' && !worker.wasInstalled) {
        unkept(workers.controller ? UNKEPT.update : UNKEPT.first);
      }
      if (worker.state === 'installed') worker.wasInstalled = true;
    });
    if (registration.waiting && workers.controller) ready();
    if (registration.installing) watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    if (workers.controller) registration.update().catch(failed);
  }, failed);
  workers.addEventListener('controllerchange', () => {
    if (asked) return location.reload();
    tell();
    if (hadController) $('update').hidden = false;
  });
}

async function main() {
  // Some browsers (Chromium) fetch nothing from a page opened as a file; the
  // module could not load, and the page would stay black.
  if (location.protocol === 'file:' &&
      !await fetch('programs.wasm', {method: 'HEAD'}).then(() => true, () => false)) {
    $('notice').textContent = NOT_SERVED;
    $('notice').hidden = false;
    return;
  }
  $('fullscreen').addEventListener('click', (e) => { e.target.blur(); Module.toggleFullscreen(); });
  $('setup').addEventListener('click', (e) => { e.target.blur(); start('setup'); });
  $('again').addEventListener('click', (e) => { e.target.blur(); start('turtles'); });
  loadThenPlay(false);
}

main();
