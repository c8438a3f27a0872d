// The runner of recordings: a recording replayed in place of the running
// program, in the module's replayer, which checks every picture against the
// recording's digest and says in one line where it went apart. A recording
// that cannot be run is answered with one line naming it and what is wrong.
// (Its clips are made beside the game: worker_calls.js.)
// A replay is watched like a video: it opens at its first race's get-ready
// screen (or at its beginning, as the controls' choice has it), the status
// says its time, length and speed, and the controls under the picture are its
// keys as buttons (Space, - and +, Page Up and Page Down, L, Home). A hidden
// tab pauses it, and the status says so. Its end keeps its last picture, the
// status says the result, and Play again is offered.
// Needs: page.js (start, begin, afterStop, ended, show, wanted, $),
// module_calls.js and the module (FS, its exports, pressKey); the lines go to
// ReplayRunner.say and ReplayRunner.unsay (recordings.js).
'use strict';

const ReplayRunner = (() => {
  const OPENED = '/tmp/opened.trec';  // where a recording to run is put for the module
  const FOLDER = '/replay';  // where it plays: the module lays it out (the run-time files, its param.dat)
  const self = {say: null, unsay: null};

  // The replay's keys as buttons: [id, label, title, KeyboardEvent.code, .key].
  const KEYS = [
    ['replay-pause', 'Pause', 'Pause and go on (Space)', 'Space', ' '],
    ['replay-slower', 'Slower', 'Half the speed, down to 1/4x (-)', 'Minus', '-'],
    ['replay-faster', 'Faster', 'Double the speed, up to 8x (+)', 'Equal', '+'],
    ['replay-previous', 'Previous race', 'The previous race\'s get-ready screen (Page Up)',
     'PageUp', ''],
    ['replay-next', 'Next race', 'The next race\'s get-ready screen (Page Down)', 'PageDown', ''],
    ['replay-lap', 'Next lap', 'The start of the next lap (L)', 'KeyL', 'l'],
    ['replay-start', 'From the start', 'The recording from its beginning (Home)', 'Home', ''],
  ];
  const controls = document.createElement('p');
  controls.id = 'replay-controls';
  controls.hidden = true;
  for (const [id, label, title, code, key] of KEYS) {
    const b = document.createElement('button');
    Object.assign(b, {id, type: 'button', textContent: label, title});
    b.addEventListener('click', () => { b.blur(); Module.pressKey(code, key); });
    controls.append(b, ' ');
  }
  const opening = document.createElement('label');
  opening.innerHTML = '<input id="replay-from-start" type="checkbox"> open replays at the start';
  controls.append(opening);

  // The replay that runs: its name in the status, its line as the module
  // last told it, and whether the page paused it for a hidden tab.
  let shown = null;
  function showState() {
    if (!shown) return;
    const hidden = shown.hiddenPaused ? ', paused: the tab is hidden' : '';
    $('status').textContent = `${shown.name} ${hidden ? shown.line.replace(', paused', '') :
                                                        shown.line}${hidden}`;
    $('replay-pause').textContent = shown.paused ? 'Go on' : 'Pause';
    if (shown.over) $('again').hidden = false;
  }
  Module.onReplayState = (line, paused, over) => {
    if (!shown) return;
    Object.assign(shown, {line, paused, over});
    showState();
  };
  document.addEventListener('visibilitychange', () => {
    if (!shown || shown.over) return;
    if (document.hidden && !shown.paused && !shown.hiddenPaused) {
      shown.hiddenPaused = true;
      Module.pressKey('Space', ' ');
    } else if (!document.hidden && shown.hiddenPaused) {
      shown.hiddenPaused = false;
      Module.pressKey('Space', ' ');
    }
    showState();
  });

  // The bytes of the recording named label replayed in place of the running
  // program; false when it cannot be (its line is said).
  self.run = async (label, bytes) => {
    FS.writeFile(OPENED, bytes);
    if (!ModuleCalls.withTexts(Module._web_check_recording, [label, OPENED])) {
      FS.unlink(OPENED);  // a refused recording leaves nothing in the module's memory
      return false;
    }
    self.unsay();
    start(async () => {
      const name = 'replay of ' + label;
      begin(name);
      FS.writeFile(OPENED, bytes);  // another recording may have been opened meanwhile
      shown = {name, line: '', paused: false, over: false, hiddenPaused: false};
      $('play').after(controls);
      controls.hidden = false;
      // A replay opens at its first race, or at its beginning as chosen.
      const code = await Module.ccall('web_replay', 'number',
                                      ['string', 'string', 'string', 'number'],
                                      [label, OPENED, FOLDER, $('replay-from-start').checked],
                                      {async: true});
      const said = shown && shown.over ? $('status').textContent : '';
      shown = null;
      controls.hidden = true;
      if (wanted) return afterStop();
      // The end's picture stays, and the status its result.
      ended(name, code);
      show(false, true);
      if (said) $('status').textContent = said;
    });
    return true;
  };

  return self;
})();
