// The store of the kept recordings: the game folder's recordings/, which the
// module keeps by the desktop's rules (the last 50 and every personal best),
// held in IndexedDB, a database of its own with one entry a file. The store is
// read into the folder when the page fetches this script; after each series the
// store is made the same as the folder in one transaction, so an entry is whole
// or not there. A store that cannot be used costs one line on the page
// (RecordingsStore.onProblem) and the recordings are kept for this visit only;
// the game plays on.
// Needs: the module (FS, Module.storeEntries, web_recordings_names, malloc and free).
'use strict';

// Calls of the module made while a program runs, which Module.ccall is not
// for: it would take the running program's end as its own.
const ModuleCalls = {
  // A C string of the module's memory.
  text: (at) => {
    let end = at;
    while (Module.HEAPU8[end]) ++end;
    return new TextDecoder().decode(Module.HEAPU8.subarray(at, end));
  },
  // The function of the module called with texts: its answer.
  withTexts: (fn, texts) => {
    const at = texts.map((t) => {
      const bytes = new TextEncoder().encode(t);
      const p = Module._malloc(bytes.length + 1);
      Module.HEAPU8.set(bytes, p);
      Module.HEAPU8[p + bytes.length] = 0;
      return p;
    });
    try {
      return fn(...at);
    } finally {
      at.forEach((p) => Module._free(p));
    }
  },
};

const RecordingsStore = (() => {
  const DATABASE = 'turtles-recordings';
  const TIMEOUT_MS = 3000;  // a call unanswered this long is given up
  const [folderName, extension, fragment] = ModuleCalls.text(Module._web_recordings_names())
      .split('\t');
  const dir = Module.gameDir + '/' + folderName;
  let db = null;
  // The names this page knows the store to hold: read at the open, or put
  // since. Only those are ever deleted, so another tab's new ones stay; none
  // while the store has not been read, and then nothing is written.
  let known = null;
  let queue = Promise.resolve();  // the syncs, one after the other
  const self = {dir, fragment, problem: null, onProblem: null, onChange: null};

  // A name the keeper writes: a whole recording's, never one being written.
  const kept = (name) => typeof name === 'string' && !name.startsWith('.') &&
                         !name.includes('/') && name.endsWith(extension);

  function problem(error) {
    const reasons = {
      QuotaExceededError: 'The browser\'s storage is full',
      TimeoutError: 'The browser\'s storage did not answer',
    };
    self.problem = (reasons[error && error.name] || 'The browser refused its storage') +
                   ': the recordings are kept for this visit only.';
    if (self.onProblem) self.onProblem(self.problem);
  }

  function connect() {
    if (db) return Promise.resolve(db);
    return new Promise((resolve, reject) => {
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        throw new DOMException('This browser has no IndexedDB.', 'SecurityError');
      }
      const request = indexedDB.open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => {
        const opened = request.result;
        opened.onversionchange = () => { opened.close(); db = null; };
        opened.onclose = () => { if (db === opened) db = null; };
        db = opened;
        resolve(db);
      };
      request.onerror = (e) => { e.preventDefault(); reject(request.error); };
    });
  }

  // One transaction within the time allowed: resolves to what work gave.
  function transact(mode, work) {
    const done = connect().then((connection) => new Promise((resolve, reject) => {
      const t = connection.transaction('files', mode);
      const result = work(t.objectStore('files'));
      t.oncomplete = () => resolve(result);
      t.onabort = () => reject(t.error || new DOMException('The write was aborted.', 'AbortError'));
    }));
    const late = new Promise((resolve, reject) => setTimeout(
        () => reject(new DOMException('The storage did not answer.', 'TimeoutError')), TIMEOUT_MS));
    return Promise.race([done, late]);
  }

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
    queue = queue.then(() => transact('readwrite', (store) => {
      for (const [name, bytes] of files) if (!known.has(name)) store.put(bytes, name);
      for (const name of known) if (!files.has(name)) store.delete(name);
    })).then(() => {
      known = new Set(files.keys());
    }, (error) => {
      if (db) db.close();
      db = null;
      problem(error);
    });
    return queue;
  }

  // The store's recordings into the folder (an entry that is none is left
  // out), and the folder's own, kept before this was read, into the store.
  function open() {
    try { FS.mkdir(dir); } catch (e) { /* there already */ }
    return transact('readonly', Module.storeEntries).then((entries) => {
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
    if (warning) {
      self.problem = warning;
      if (self.onProblem) self.onProblem(warning);
    }
    sync();
    if (self.onChange) self.onChange();
  };
  self.opened = open();
  self.sync = sync;
  return self;
})();
