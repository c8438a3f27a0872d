// The runner of recordings: a recording replayed in place of the running
// program, in the module's replayer, which checks every picture against the
// recording's digest and says in one line where it went apart; or made into a
// clip: the module replays it at full speed into the images of an animated GIF,
// which the page's encoder (clip_encoder.js and omggif.js, fetched for the
// first clip) writes and the page downloads. A recording that cannot be run is
// answered with one line naming it and what is wrong.
// A replay is watched like a video: it opens at its first race's get-ready
// screen (or at its beginning, as the controls' choice has it), the status
// says its time, length and speed, and the controls under the picture are its
// keys as buttons (Space, - and +, Page Up and Page Down, L, Home). A hidden
// tab pauses it, and the status says so. Its end keeps its last picture, the
// status says the result, and Play again is offered.
// Needs: page.js (start, begin, afterStop, ended, loadScript, wanted, $),
// module_calls.js, download.js and the module (FS, its exports, pressKey); the
// lines go to ReplayRunner.say and ReplayRunner.unsay (recordings.js).
'use strict';

const ReplayRunner = (() => {
  const OPENED = '/tmp/opened.trec';  // where a recording to run is put for the module
  const FOLDER = '/replay';  // where it plays: the module lays it out (the run-time files, its param.dat)
  let encoder = null;  // the clips' encoder's scripts, once asked for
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

  // How each run goes: the module's function, what the status names it, and
  // for a clip, its encoder and what is done with what it made.
  const RUNS = {
    replay: {call: 'web_replay', name: 'replay of '},
    clip: {call: 'web_clip', name: 'clip of ', clip: true},
  };

  async function encoderFetched() {
    encoder = encoder || loadScript('omggif.js').then((ok) => ok && loadScript('clip_encoder.js'));
    if (await encoder) return true;
    encoder = null;
    return false;
  }

  // The bytes of the recording named label run (how: 'replay' or 'clip') in
  // place of the running program; false when it cannot be (its line is said).
  self.run = async (how, label, bytes) => {
    const run = RUNS[how];
    FS.writeFile(OPENED, bytes);
    if (!ModuleCalls.withTexts(Module._web_check_recording, [label, OPENED])) {
      FS.unlink(OPENED);  // a refused recording leaves nothing in the module's memory
      return false;
    }
    if (run.clip && !await encoderFetched()) {
      self.say(`${label}: no clip is made: the page could not fetch its GIF encoder`, 'unusable');
      return false;
    }
    self.unsay();
    start(async () => {
      const name = run.name + label;
      begin(name);
      FS.writeFile(OPENED, bytes);  // another recording may have been opened meanwhile
      const gif = run.clip ? ClipEncoder((done, length) => {
        const seconds = (ms) => (ms / 1000).toFixed(1);
        $('status').textContent = `${name}: ${seconds(done)} s of ${seconds(length)} s`;
      }) : null;
      Module.clipMaker = gif;
      if (!gif) {
        shown = {name, line: '', paused: false, over: false, hiddenPaused: false};
        $('play').after(controls);
        controls.hidden = false;
      }
      // A replay opens at its first race, or at its beginning as chosen.
      const [types, values] = gif ? [[], []] : [['number'], [$('replay-from-start').checked]];
      const code = await Module.ccall(run.call, 'number', ['string', 'string', 'string', ...types],
                                      [label, OPENED, FOLDER, ...values], {async: true});
      Module.clipMaker = null;
      const said = shown && shown.over ? $('status').textContent : '';
      shown = null;
      controls.hidden = true;
      if (wanted) return afterStop();
      if (!gif) {
        // The end's picture stays, and the status its result.
        ended(name, code);
        show(false, true);
        if (said) $('status').textContent = said;
        return;
      }
      if (code < 0) return ended(name, code, 'No clip was made.');
      const file = label.endsWith('.trec') ? label.slice(0, -5) + '.gif' :
                                             `turtles_${Download.stamp()}.gif`;
      const made = gif.bytes();
      Download.save(made, file, 'image/gif');
      const size = `${Math.ceil(made.length / 1024)} KB`;
      self.say(`${label}: the clip ${file} is made (${gif.images} images, ${size})`, 'clip');
      ended(name, code, `The clip ${file} was downloaded.`);
    });
    return true;
  };

  return self;
})();
