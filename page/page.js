// The page: does what ./run does. Setup runs first when the player has no
// param.dat, then turtles; the Setup button chooses the processor class again.
// When a program ends, its text screen is shown with its exit code, and a
// button plays again. Its other parts come after the first load: the offline
// keeper (offline.js), the key pad on a touch screen (pad.js), the recordings
// and the Screenshot button (RECORDINGS_SCRIPTS).
// Needs: load.js (the load).
'use strict';

// What the browser's storage could not do (the host's reason), for what is
// kept for this visit only: the processor class, or the recordings.
const STORAGE_PROBLEMS = {
  refused: 'The browser refused its storage',
  full: 'The browser\'s storage is full',
  stuck: 'The browser\'s storage did not answer',
  unreadable: 'The browser\'s storage could not be read',
};
const storageLine = (reason, what) =>
  `${STORAGE_PROBLEMS[reason] || STORAGE_PROBLEMS.refused}: ${what} kept for this visit only.`;
const DAMAGED = 'A damaged entry in the browser\'s storage was found and removed.';
const NOT_SERVED = 'The game must be served by a web server, not opened as a file: run ' +
                   './run web, or serve the site\'s folder with any static web server.';

const $ = (id) => document.getElementById(id);
let text = '';          // what the running program wrote on its text screen
let wanted = null;      // what runs after the program that is asked to stop: a program,
                        // or a function that runs another thing (a replay)
let queued = [];        // runs asked for after the wanted one while it waited, each in turn
                        // (two clips asked for at once)
let asked = null;       // the program asked for while the page loaded
let loaded = false;     // the first load is done: the page's other parts follow
let loading = null;     // the load under way, until the module and the files are there

var Module = {
  canvas: $('screen'),
  stage: $('stage'),
  onConsole: (bytes) => { text += bytes; },
  onStorageProblem: (reason) => {
    $('notice').textContent = reason === 'damaged' ? DAMAGED :
                              storageLine(reason, 'the processor class is');
    $('notice').hidden = false;
  },
};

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
    requestAnimationFrame(() => setTimeout(() => loadScript('offline.js')));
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

// A run of the module begins: a program, a replay or a clip, named so in the status.
function begin(name) {
  text = '';
  show(true);
  $('status').textContent = name;
  delete $('status').dataset.exitCode;
}

async function runProgram(name) {
  begin(name);
  return Module.ccall('web_run', 'number', ['string'], [name], {async: true});
}

function ended(name, code, remark) {
  $('textscreen').textContent = text + (remark ? remark + '\n' : '');
  $('status').textContent = `${name} ended: exit code ${code}`;
  $('status').dataset.exitCode = String(code);
  $('status').dataset.program = name;
  show(false, Module.textScreenShown && !remark);
  if (queued.length) start(queued.shift());
}

// One play, as ./run: setup when there is no processor class yet (or when
// asked for), then the game.
async function play(withSetup) {
  wanted = null;
  queued = [];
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
  const running = Module.programRunning && Module.programRunning();
  if (running || wanted) {
    // The running program ends at its next look at the page (or has, and what
    // was wanted comes next). A run asked for while another waits comes after
    // it; a program is asked for alone.
    if (typeof wanted === 'function' && typeof program === 'function') {
      queued.push(program);
    } else {
      wanted = program;
      queued = [];
    }
    if (running) Module.requestStop();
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

// The kept recordings, their panel and the Screenshot button: fetched once
// the game shows, or first when the link carries a recording. Each script
// needs the ones before it: they are fetched together, each tried again as
// the load's files are (load.js), and run in order once all have come. One
// that still fails is said in the load line, whose Retry fetches them again.
// Whether they run.
const RECORDINGS_SCRIPTS = ['module_calls.js', 'recordings_store.js', 'download.js',
                            'png_chunks.js', 'screenshot.js', 'link.js', 'worker_calls.js',
                            'replay_runner.js', 'recordings.js'];
let recordingsLoad = null;  // under way or done; none after a failure
function loadRecordings() {
  recordingsLoad = recordingsLoad || Promise.all(RECORDINGS_SCRIPTS.map((name) =>
    fetchTried((cache) => fetchOnce(name, cache, () => {})))).then((texts) => {
    RECORDINGS_SCRIPTS.forEach((name, i) => {
      const script = document.createElement('script');
      script.textContent = `${new TextDecoder().decode(texts[i])}\n//# sourceURL=${name}`;
      document.body.appendChild(script);
    });
    return true;
  }, (error) => {
    console.warn(error);
    recordingsLoad = null;
    sayLoad(error instanceof LoadFailure ? error.message : `${error}`, () => {
      sayLoad('');
      loadRecordings();
    });
    return false;
  });
  return recordingsLoad;
}

// A script of the site fetched and run, after those asked for before it:
// whether it was.
function loadScript(src) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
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
