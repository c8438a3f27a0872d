// The runner of recordings: a recording replayed in place of the running
// program, in the module's replayer, which checks every picture against the
// recording's digest and says in one line where it went apart; or made into a
// clip: the module replays it at full speed into the images of an animated GIF,
// which the page's encoder (clip_encoder.js and omggif.js, fetched for the
// first clip) writes and the page downloads. A recording that cannot be run is
// answered with one line naming it and what is wrong.
// Needs: page.js (start, begin, afterStop, ended, loadScript, wanted, $),
// module_calls.js, download.js and the module (FS, its exports); the lines go
// to ReplayRunner.say and ReplayRunner.unsay (recordings.js).
'use strict';

const ReplayRunner = (() => {
  const OPENED = '/tmp/opened.trec';  // where a recording to run is put for the module
  const FOLDER = '/replay';  // where it plays: the module lays it out (the run-time files, its param.dat)
  let encoder = null;  // the clips' encoder's scripts, once asked for
  const self = {say: null, unsay: null};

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
      const code = await Module.ccall(run.call, 'number', ['string', 'string', 'string'],
                                      [label, OPENED, FOLDER], {async: true});
      Module.clipMaker = null;
      if (wanted) return afterStop();
      if (!gif) return ended(name, code);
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
