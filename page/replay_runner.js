// The runner of recordings: a recording replayed in place of the running
// program, in the module's replayer, which checks every picture against the
// recording's digest and says in one line where it went apart. A recording
// that cannot be run is answered with one line naming it and what is wrong.
// (Its clips are made beside the game: worker_calls.js.)
// Needs: page.js (start, begin, afterStop, ended, wanted), module_calls.js
// and the module (FS, its exports); the lines go to ReplayRunner.say and
// ReplayRunner.unsay (recordings.js).
'use strict';

const ReplayRunner = (() => {
  const OPENED = '/tmp/opened.trec';  // where a recording to run is put for the module
  const FOLDER = '/replay';  // where it plays: the module lays it out (the run-time files, its param.dat)
  const self = {say: null, unsay: null};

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
      const code = await Module.ccall('web_replay', 'number', ['string', 'string', 'string'],
                                      [label, OPENED, FOLDER], {async: true});
      if (wanted) return afterStop();
      ended(name, code);
    });
    return true;
  };

  return self;
})();
