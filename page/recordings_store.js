// The store of the kept recordings: the game folder's recordings/, which the
// module keeps by the desktop's rules (the last 50 and every personal best),
// held in the browser's storage (the host's layer, Module.storage) in a
// database of its own with one entry a file. The store is read into the folder when the page fetches this
// script; after each series the store is made the same as the folder in one
// transaction, so an entry is whole or not there. A store that cannot be used
// costs one line on the page (RecordingsStore.onProblem) and the recordings
// are kept for this visit only; the game plays on.
// Needs: page.js (storageLine), module_calls.js and the module (FS, Module.storage,
// web_recordings_names).
'use strict';

const RecordingsStore = (() => {
  const FILES = 'files';
  const database = Module.storage.database(
    'turtles-recordings', 1, (request) => request.result.createObjectStore(FILES), [FILES]);
  const [folderName, extension, fragment, largest, tooLarge] =
      ModuleCalls.text(Module._web_recordings_names()).split('\t');
  const dir = Module.gameDir + '/' + folderName;
  // The names this page knows the store to hold: read at the open, or put
  // since. Only those are ever deleted, so another tab's new ones stay; none
  // while the store has not been read, and then nothing is written.
  let known = null;
  let queue = Promise.resolve();  // the syncs, one after the other
  // The largest recording the module reads, and what the line of a larger one says.
  const self = {dir, fragment, largest: Number(largest), tooLarge, problem: null, onProblem: null,
                onChange: null};

  // A name the keeper writes: a whole recording's, never one being written.
  const kept = (name) => typeof name === 'string' && !name.startsWith('.') &&
                         !name.includes('/') && name.endsWith(extension);

  function say(line) {
    self.problem = line;
    if (self.onProblem) self.onProblem(line);
  }

  const problem = (error) =>
    say(storageLine(Module.storage.reasonOf(error, 'refused'), 'the recordings are'));

  function folder() {
    try {
      return FS.readdir(dir).filter(kept);
    } catch (e) {
      return [];
    }
  }

  // The store made the same as the folder: the new files put, those the
  // keeper let go deleted, all in one transaction.
  function sync() {
    if (!known) return queue;
    const files = new Map(folder().map((name) => [name, FS.readFile(dir + '/' + name)]));
    queue = queue.then(() => database.transact(FILES, 'readwrite', (store) => {
      for (const [name, bytes] of files) if (!known.has(name)) store.put(bytes, name);
      for (const name of known) if (!files.has(name)) store.delete(name);
    })).then(() => {
      known = new Set(files.keys());
    }, (error) => {
      database.drop();
      problem(error);
    });
    return queue;
  }

  // The store's recordings into the folder (an entry that is none is left
  // out), and the folder's own, kept before this was read, into the store.
  function open() {
    try { FS.mkdir(dir); } catch (e) { /* there already */ }
    return database.transact(FILES, 'readonly', Module.storage.entries).then((entries) => {
      known = new Set();
      for (const [name, bytes] of entries) {
        if (kept(name) && bytes instanceof Uint8Array) {
          FS.writeFile(dir + '/' + name, bytes);
          known.add(name);
        }
      }
      return sync();
    }, problem);
  }

  Module.onRecordingsKept = (warning) => {
    if (warning) say(warning);
    sync();
    if (self.onChange) self.onChange();
  };
  self.opened = open();
  return self;
})();
