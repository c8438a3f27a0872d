// The browser host's storage, the browser's IndexedDB, for the page as well:
// the files the programs write (param.dat), copied into the game folder (the
// module's memory) at the start and written back each time a program closes a
// file it wrote, and the databases of the page's own (its kept recordings,
// page/recordings_store.js), through one layer: a database opened when first
// used and again after the browser closed it, a call given up when unanswered
// for storeTimeoutMs, a failure told by its reason. A storage that cannot be
// used for param.dat is told to the page in one word (Module.onStorageProblem)
// and the file kept for the visit only.
// Needs: Emscripten's FS and Asyncify; the page (page/page.js) calls
// Module.openStorage once the game folder is made; Module.storage is the layer.

mergeInto(LibraryManager.library, {
  $WebStorage__deps: ['$FS'],
  $WebStorage__postset:
    'Module.openStorage = WebStorage.openStorage; Module.gameDir = WebStorage.gameDir;' +
    ' Module.storage = WebStorage;',
  $WebStorage: {
    storage: null,       // 'idb' when IndexedDB holds param.dat, else why not
    gameDir: '/game',
    storeDir: '/store',  // the folder IDBFS mounted the store at, which names its keys

    // The game folder's files read from their database. Resolves to 'idb', or
    // to the reason the storage cannot be used.
    openStorage: function () {
      WebStorage.files = WebStorage.database(WebStorage.storeDir, 21, (request) => {
        const db = request.result;
        const store = db.objectStoreNames.contains('FILE_DATA')
            ? request.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) {
          store.createIndex('timestamp', 'timestamp', {unique: false});
        }
      });
      const files = WebStorage.files;
      return files.transact('FILE_DATA', 'readonly', WebStorage.entries).then((entries) => {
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
        return files.transact('FILE_DATA', 'readwrite', (store) => {
          for (const key of damaged) store.delete(key);
        }).then(() => {
          WebStorage.tell('damaged');
          return 'idb';
        }, (error) => WebStorage.refuse(WebStorage.reasonOf(error)));
      }, (error) => WebStorage.refuse(WebStorage.reasonOf(error)));
    },

    // Every entry of an object store, as [key, value], once its transaction
    // has completed.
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

    // The reason a failed call to the storage gives the page, which words it:
    // an error of no named kind is `otherwise`.
    reasonOf: function (error, otherwise) {
      switch (error && error.name) {
        case 'QuotaExceededError': return 'full';
        case 'TimeoutError': return 'stuck';
        case 'SecurityError': case 'NotAllowedError': case 'InvalidAccessError': return 'refused';
        default: return otherwise || 'unreadable';
      }
    },

    // The browser can keep an open waiting for as long as another tab blocks
    // it, and the program waits for each write: a call unanswered this long is
    // given up.
    storeTimeoutMs: 3000,

    // A database by its name, opened at version (a later one, another build's,
    // as it is), upgrade(request) making its object stores. With stores (the
    // names upgrade makes), a database of another version or without one of
    // them is deleted and made anew: it holds nothing the page does not hold
    // itself (the kept recordings are the game folder's).
    database: function (name, version, upgrade, stores) {
      let db = null;  // the open connection, while the browser keeps it open
      const connect = () => {
        if (db) return Promise.resolve(db);
        return new Promise((resolve, reject) => {
          if (typeof indexedDB === 'undefined' || !indexedDB) {
            throw new DOMException('This browser has no IndexedDB.', 'SecurityError');
          }
          const open = (asked) => {
            const request = asked ? indexedDB.open(name, asked) : indexedDB.open(name);
            request.onupgradeneeded = () => upgrade(request);
            request.onsuccess = () => {
              const opened = request.result;
              if (stores && !stores.every((s) => opened.objectStoreNames.contains(s))) {
                opened.close();
                return remake();
              }
              // Another tab's upgrade or delete of the database waits for no
              // open game: the next call opens it again.
              opened.onversionchange = () => {
                opened.close();
                if (db === opened) db = null;
              };
              opened.onclose = () => { if (db === opened) db = null; };
              db = opened;
              resolve(db);
            };
            request.onerror = (e) => {
              e.preventDefault();
              const newer = asked && request.error && request.error.name === 'VersionError';
              if (newer && stores) remake();
              else if (newer) open(0);
              else reject(request.error);
            };
          };
          const remake = () => {
            const request = indexedDB.deleteDatabase(name);
            request.onsuccess = () => open(version);
            request.onerror = (e) => { e.preventDefault(); reject(request.error); };
          };
          open(version);
        });
      };
      return {
        // One transaction of an object store, within the time allowed:
        // resolves to what work gave once the transaction is complete, and
        // fails with its abort, which is how a full storage ends it.
        transact: function (storeName, mode, work) {
          const done = connect().then((connection) => new Promise((resolve, reject) => {
            const t = connection.transaction(storeName, mode);
            const result = work(t.objectStore(storeName));
            t.oncomplete = () => resolve(result);
            t.onabort = () => reject(t.error ||
                                     new DOMException('The write was aborted.', 'AbortError'));
          }));
          return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
              reject(new DOMException('The storage did not answer.', 'TimeoutError'));
            }, WebStorage.storeTimeoutMs);
            done.then((v) => { clearTimeout(timer); resolve(v); },
                      (e) => { clearTimeout(timer); reject(e); });
          });
        },
        // The connection let go (the browser may have closed it under the
        // page): the next call opens one anew.
        drop: function () {
          if (db) db.close();
          db = null;
        },
      };
    },

    // The game folder's files' database, its object store, its keys and the
    // entries' shape those Emscripten's IDBFS used, mounted at /store, so a
    // choice kept by an earlier build is read as it was.
    files: null,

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
      const put = () => WebStorage.files.transact('FILE_DATA', 'readwrite', (store) => {
        store.put(entry, WebStorage.storeDir + '/' + name);
      });
      return put().catch((error) => {
        const reason = WebStorage.reasonOf(error);
        if (reason === 'full' || reason === 'stuck') throw error;
        // The browser may have closed the connection under the page (the site's
        // data cleared): once more, on a new one.
        WebStorage.files.drop();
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
