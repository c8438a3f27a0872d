// The page: does what ./run does. Setup runs first when the player has no
// param.dat, then turtles; the Setup button chooses the processor class again.
// When a program ends, its text screen is shown with its exit code, and a
// button plays again.
'use strict';

const RUNTIME_FILES = ['egavga.bgi', 'lcom.chr', 'trip.chr'];
const NOTICES = {
  refused: 'The browser refused its storage: the processor class is kept for this visit only.',
  full: 'The browser\'s storage is full: the processor class is kept for this visit only.',
};

const $ = (id) => document.getElementById(id);
let text = '';          // what the running program wrote on its text screen
let wanted = null;      // the program to run after the one that is asked to stop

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
  for (;;) {
    wanted = null;
    let name = 'setup';
    let code = 0;
    if (withSetup || !hasParam()) {
      code = await runProgram(name);
      if (wanted) { withSetup = wanted === 'setup'; continue; }
      if (code !== 0) return ended(name, code);
      if (!hasParam()) return ended(name, code, 'No processor class chosen: Setup chooses one.');
    }
    name = 'turtles';
    code = await runProgram(name);
    if (wanted) { withSetup = wanted === 'setup'; continue; }
    return ended(name, code);
  }
}

function start(program) {
  if (Module.programRunning && Module.programRunning()) {
    wanted = program;  // the running program ends at its next look at the page
    Module.requestStop();
    return;
  }
  play(program === 'setup');
}

async function main() {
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
  play(false);
}

main();
