// The browser host's storage of the files the programs write (param.dat):
// IndexedDB, one entry a file of the game folder, copied into the folder (the
// module's memory) at the start and written back each time a program closes a
// file it wrote. A storage that cannot be used is told to the page in one word
// (Module.onStorageProblem) and the file kept for the visit only.
// Needs: Emscripten's FS and Asyncify; the page (page/page.js) calls
// Module.openStorage once the game folder is made.

mergeInto(LibraryManager.library, {
  $WebStorage__deps: ['$FS'],
  $WebStorage__postset:
    'Module.openStorage = WebStorage.openStorage; Module.gameDir = WebStorage.gameDir;' +
    ' Module.storeEntries = WebStorage.entries;',
  $WebStorage: {
    storage: null,       // 'idb' when IndexedDB holds param.dat, else why not
    gameDir: '/game',
    storeDir: '/store',  // the folder IDBFS mounted the store at, which names its keys

    // The database, its object store, its keys and the entries' shape are
    // those Emscripten's IDBFS used, mounted at /store, so a choice kept by an
    // earlier build is read as it was.
    // Resolves to 'idb', or to the reason the storage cannot be used.
    openStorage: function () {
      return WebStorage.transact('readonly', WebStorage.entries).then((entries) => {
        // None kept yet (no param.dat): setup runs first.
        const damaged = [];
        for (const pair of entries) {
          const key = pair[0], entry = pair[1];
          const name = WebStorage.fileOf(key, entry);
          try {
            if (name === null) throw new Error('not a file of the game folder');
            const c = entry.contents;
            FS.writeFile(WebStorage.gameDir + '/' + name,
                         new Uint8Array(c.buffer, c.byteOffset, c.byteLength));
          } catch (e) {
            damaged.push(key);
          }
        }
        WebStorage.storage = 'idb';
        if (damaged.length === 0) return 'idb';
        // One bad entry must not cost the others: it goes, and the page says so.
        return WebStorage.transact('readwrite', (store) => {
          for (const key of damaged) store.delete(key);
        }).then(() => {
          WebStorage.tell('damaged');
          return 'idb';
        }, (error) => WebStorage.refuse(WebStorage.reasonOf(error)));
      }, (error) => WebStorage.refuse(WebStorage.reasonOf(error)));
    },

    // Every entry of an object store, as [key, value], once its transaction
    // has completed (the page's store of recordings reads its own so too).
    entries: function (store) {
      const entries = [];
      store.openCursor().onsuccess = (e) => {
        const cursor = e.target.result;
        if (!cursor) return;
        entries.push([cursor.key, cursor.value]);
        cursor.continue();
      };
      return entries;
    },

    // The file's name in the game folder, for an entry that is one of its files.
    fileOf: function (key, entry) {
      const prefix = WebStorage.storeDir + '/';
      if (typeof key !== 'string' || !key.startsWith(prefix)) return null;
      const name = key.slice(prefix.length);
      if (name === '' || name === '.' || name === '..' || name.includes('/')) return null;
      // A regular file (S_IFREG) by its mode.
      if (!entry || typeof entry.mode !== 'number' || (entry.mode & 61440) !== 32768) {
        return null;
      }
      return ArrayBuffer.isView(entry.contents) ? name : null;
    },

    // The reason a failed call to the store gives the page: the words of its notice.
    reasonOf: function (error) {
      switch (error && error.name) {
        case 'QuotaExceededError': return 'full';
        case 'TimeoutError': return 'stuck';
        case 'SecurityError': case 'NotAllowedError': case 'InvalidAccessError': return 'refused';
        default: return 'unreadable';
      }
    },

    db: null,  // the open connection to the store, while the browser keeps it open

    // The browser can keep an open waiting for as long as another tab blocks
    // it, and the program waits for each write: a call unanswered this long is
    // given up.
    storeTimeoutMs: 3000,

    connect: function () {
      if (WebStorage.db) return Promise.resolve(WebStorage.db);
      return new Promise((resolve, reject) => {
        if (typeof indexedDB === 'undefined' || !indexedDB) {
          throw new DOMException('This browser has no IndexedDB.', 'SecurityError');
        }
        const open = (version) => {
          // The version IDBFS opened it with: a later one (another build's) as it is.
          const request = version ? indexedDB.open('/store', version) : indexedDB.open('/store');
          request.onupgradeneeded = () => {
            const db = request.result;
            const store = db.objectStoreNames.contains('FILE_DATA')
                ? request.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
            if (!store.indexNames.contains('timestamp')) {
              store.createIndex('timestamp', 'timestamp', {unique: false});
            }
          };
          request.onsuccess = () => {
            const db = request.result;
            // Another tab's upgrade or delete of the database waits for no open
            // game: the next write opens it again.
            db.onversionchange = () => {
              db.close();
              if (WebStorage.db === db) WebStorage.db = null;
            };
            db.onclose = () => { if (WebStorage.db === db) WebStorage.db = null; };
            WebStorage.db = db;
            resolve(db);
          };
          request.onerror = (e) => {
            e.preventDefault();
            if (version && request.error && request.error.name === 'VersionError') open(0);
            else reject(request.error);
          };
        };
        open(21);
      });
    },

    // One transaction of the store, within the time allowed: resolves to what
    // work gave once the transaction is complete, and fails with its abort,
    // which is how a full storage ends it.
    transact: function (mode, work) {
      const done = WebStorage.connect().then((db) => new Promise((resolve, reject) => {
        const t = db.transaction('FILE_DATA', mode);
        const result = work(t.objectStore('FILE_DATA'));
        t.oncomplete = () => resolve(result);
        t.onabort = () => reject(t.error || new DOMException('The write was aborted.', 'AbortError'));
      }));
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          reject(new DOMException('The storage did not answer.', 'TimeoutError'));
        }, WebStorage.storeTimeoutMs);
        done.then((v) => { clearTimeout(timer); resolve(v); },
                  (e) => { clearTimeout(timer); reject(e); });
      });
    },

    tell: function (reason) {
      if (Module.onStorageProblem) Module.onStorageProblem(reason);
    },

    refuse: function (reason) {
      WebStorage.storage = reason;
      WebStorage.tell(reason);
      return reason;
    },

    // Writes a file of the game folder through to the store; a failure keeps it
    // for this visit only and tells the page why.
    persist: function (name) {
      if (WebStorage.storage !== 'idb') return Promise.resolve(false);
      const path = WebStorage.gameDir + '/' + name;
      let entry = null;
      try {
        entry = {timestamp: new Date(), mode: FS.stat(path).mode, contents: FS.readFile(path)};
      } catch (e) {
        return Promise.resolve(false);  // nothing written
      }
      // Written each time, never skipped as the same as what this page read:
      // another tab may have stored another choice since, and the last one made
      // is the one kept.
      const put = () => WebStorage.transact('readwrite', (store) => {
        store.put(entry, WebStorage.storeDir + '/' + name);
      });
      return put().catch((error) => {
        const reason = WebStorage.reasonOf(error);
        if (reason === 'full' || reason === 'stuck') throw error;
        // The browser may have closed the connection under the page (the site's
        // data cleared): once more, on a new one.
        if (WebStorage.db) WebStorage.db.close();
        WebStorage.db = null;
        return put();
      }).then(() => true, (error) => {
        WebStorage.refuse(WebStorage.reasonOf(error));
        return false;
      });
    },
  },

  web_file_written__deps: ['$WebStorage', '$Asyncify'],
  web_file_written: function (name) {
    const file = UTF8ToString(name);
    return Asyncify.handleSleep((wakeUp) => {
      WebStorage.persist(file).then(() => wakeUp());
    });
  },
});
