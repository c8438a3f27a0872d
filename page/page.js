// The page: does what ./run does. Setup runs first when the player has no
// param.dat, then turtles; the Setup button chooses the processor class again.
// When a program ends, its text screen is shown with its exit code, and a
// button plays again.
'use strict';

const RUNTIME_FILES = ['egavga.bgi', 'lcom.chr', 'trip.chr'];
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
};

const $ = (id) => document.getElementById(id);
let text = '';          // what the running program wrote on its text screen
let wanted = null;      // what runs after the program that is asked to stop: a program,
                        // or a function that runs another thing (a replay)

var Module = {
  canvas: $('screen'),
  stage: $('stage'),
  onConsole: (bytes) => { text += bytes; },
  onStorageProblem: (reason) => {
    $('notice').textContent = NOTICES[reason] || NOTICES.refused;
    $('notice').hidden = false;
  },
};

const moduleReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });

// The run-time files are fetched beside the module; a file the site lacks is
// simply not there, as in a game folder without it.
function fetchRuntimeFiles() {
  return Promise.all(RUNTIME_FILES.map((name) =>
    fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
      .then((data) => [name, data])));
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

function start(program) {
  if (Module.programRunning && Module.programRunning()) {
    wanted = program;  // the running program ends at its next look at the page
    Module.requestStop();
    return;
  }
  if (typeof program === 'function') program();
  else play(program === 'setup');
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
  const load = (src) => new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve(true);
    script.onerror = () => resolve(false);
    document.body.appendChild(script);
  });
  return load('recordings_store.js').then((ok) => ok && load('recordings.js'));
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
// the page loads again, all of it from the new build.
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
  let asked = false;
  workers.register('sw.js').then((registration) => {
    const ready = () => { $('update').hidden = false; $('unkept').hidden = true; };
    // A worker that ends before it was installed could not keep its build whole.
    const watch = (worker) => worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && workers.controller) ready();
      if (worker.state === 'redundant' && !worker.wasInstalled) {
        $('unkept').textContent = workers.controller ? UNKEPT.update : UNKEPT.first;
        $('unkept').hidden = false;
      }
      if (worker.state === 'installed') worker.wasInstalled = true;
    });
    if (registration.waiting && workers.controller) ready();
    if (registration.installing) watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    $('take-update').addEventListener('click', () => {
      asked = true;
      if (registration.waiting) registration.waiting.postMessage('take over');
      else location.reload();  // taken over already, from another page
    });
  }, (error) => console.warn('The page is not kept for offline play:', error));
  workers.addEventListener('controllerchange', () => {
    if (asked) location.reload();
    else if (hadController) $('update').hidden = false;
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
  const script = document.createElement('script');
  script.src = 'programs.js';
  document.body.appendChild(script);
  const [files] = await Promise.all([fetchRuntimeFiles(), moduleReady]);
  FS.mkdir(Module.gameDir);
  for (const [name, data] of files) {
    if (data) FS.writeFile(Module.gameDir + '/' + name, new Uint8Array(data));
  }
  FS.chdir(Module.gameDir);
  await Module.openStorage();
  if (location.hash.startsWith(Module.ccall('web_recordings_names', 'string', [], [])
      .split('\t')[2])) {
    await loadRecordings();
    if (typeof Recordings === 'undefined' || !await Recordings.playLink(location.hash)) play(false);
  } else {
    play(false);
    requestAnimationFrame(() => setTimeout(loadRecordings));
  }
  touchPad();
  requestAnimationFrame(() => setTimeout(keepOffline));
}

main();
