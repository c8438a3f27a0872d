// The browser side of the web host (web_host.cpp): the input queue, the canvas
// as the PC's monitor, the text output, and the written files (param.dat) in
// the browser's storage (IndexedDB).
// The page (web/page.js) gives Module.canvas and Module.stage, the element the
// canvas is centred in, before the module starts.

mergeInto(LibraryManager.library, {
  $WebHost__deps: ['$FS', 'web_picture_width', 'web_picture_height',
                    'web_sharp_multiple'],
  $WebHost__postset: 'WebHost.expose();',
  $WebHost: {
    c: null,             // the host's numbers (web_host.cpp): event kinds, modifier bits, F1..F10
    events: [],
    lastMove: null,      // where the pointer was last, while no program ran
    waker: null,         // ends the program's current wait
    wantFrame: false,    // the program has a frame to show when the browser is ready for it
    frameReady: true,    // an animation frame has passed since the last frame
    running: false,      // a program runs: its keys are kept from the browser
    listening: false,
    frame: null,         // the last frame, at its own size
    image: null,
    storage: null,       // 'idb' when IndexedDB holds param.dat, else why not
    gameDir: '/game',
    storeDir: '/store',  // the folder IDBFS mounted the store at, which names its keys

    // KeyboardEvent.code as HID usages of the keyboard page: the keys the PC
    // keyboard has. F11 and F12 are the browser's.
    usages: (function () {
      const u = {};
      for (let i = 0; i < 26; ++i) u['Key' + String.fromCharCode(65 + i)] = 0x04 + i;
      for (let i = 1; i <= 9; ++i) u['Digit' + i] = 0x1d + i;
      u.Digit0 = 0x27;
      const named = ['Enter', 'Escape', 'Backspace', 'Tab', 'Space', 'Minus', 'Equal',
                     'BracketLeft', 'BracketRight', 'Backslash', '', 'Semicolon', 'Quote',
                     'Backquote', 'Comma', 'Period', 'Slash'];
      named.forEach((name, i) => { if (name) u[name] = 0x28 + i; });
      for (let i = 1; i <= 10; ++i) u['F' + i] = 0x39 + i;
      ['Insert', 'Home', 'PageUp', 'Delete', 'End', 'PageDown', 'ArrowRight', 'ArrowLeft',
       'ArrowDown', 'ArrowUp'].forEach((name, i) => { u[name] = 0x49 + i; });
      u.NumpadEnter = 0x58;
      for (let i = 1; i <= 9; ++i) u['Numpad' + i] = 0x58 + i;
      u.Numpad0 = 0x62;
      u.NumpadDecimal = 0x63;
      return u;
    })(),

    // Between programs nothing is queued but where the pointer last was, which
    // the next program starts from.
    push: function (event) {
      if (!WebHost.running) {
        if (event[0] === WebHost.c.move) WebHost.lastMove = event;
        return;
      }
      WebHost.events.push(event);
      if (WebHost.waker) WebHost.waker(1);
    },

    toggleFullscreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (Module.stage.requestFullscreen) {
        Module.stage.requestFullscreen().catch(() => {});
      }
    },

    onKey: function (e) {
      const enter = e.code === 'Enter' || e.code === 'NumpadEnter';
      if (e.code === 'F11' || (enter && e.altKey)) {
        e.preventDefault();
        if (!e.repeat) WebHost.toggleFullscreen();
        return;
      }
      if (!WebHost.running) return;
      const c = WebHost.c;
      const usage = WebHost.usages[e.code] || 0;
      const chars = Array.from(e.key);
      const character = chars.length === 1 ? chars[0].codePointAt(0) : 0;
      if (usage === 0 && character === 0) return;
      const modifiers = (e.ctrlKey ? c.ctrl : 0) | (e.altKey ? c.alt : 0) |
                        (e.getModifierState('NumLock') ? c.numLock : 0) | (e.metaKey ? c.meta : 0);
      // A key with Ctrl, Alt or Meta alone is the browser's shortcut as well
      // (AltGr, both Ctrl and Alt, types text), and the programs read no
      // function keys, so F5 still reloads.
      const functionKey = usage >= c.firstFunctionKey && usage <= c.lastFunctionKey;
      if (e.ctrlKey === e.altKey && !e.metaKey && !functionKey) e.preventDefault();
      WebHost.push([c.key, usage, character, modifiers]);
    },

    // The pointer, with where the canvas lies: the host maps it to the picture.
    onMove: function (e) {
      const r = Module.canvas.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) return;
      WebHost.push([WebHost.c.move, e.clientX, e.clientY, r.left, r.top, r.width, r.height]);
    },

    onButton: function (e) {
      if (e.button !== 0) return;
      WebHost.onMove(e);
      if (e.type === 'mousedown') {
        if (!WebHost.running) return;
        e.preventDefault();
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      }
      WebHost.push([WebHost.c.button, e.type === 'mousedown' ? 1 : 0]);
    },

    listen: function () {
      if (WebHost.listening) return;
      WebHost.listening = true;
      window.addEventListener('keydown', WebHost.onKey);
      Module.stage.addEventListener('mousemove', WebHost.onMove);
      Module.stage.addEventListener('mousedown', WebHost.onButton);
      window.addEventListener('mouseup', WebHost.onButton);
      window.addEventListener('blur', () => WebHost.push([WebHost.c.releaseAll]));
      window.addEventListener('resize', WebHost.layout);
      document.addEventListener('fullscreenchange', WebHost.layout);
      WebHost.layout();
    },

    // The canvas: the picture's box in the stage, drawn at the sharp multiple
    // of the frame's size and scaled by the browser from there to the box.
    layout: function () {
      const stage = Module.stage, canvas = Module.canvas;
      const w = stage.clientWidth, h = stage.clientHeight;
      canvas.style.width = _web_picture_width(w, h) + 'px';
      canvas.style.height = _web_picture_height(w, h) + 'px';
      WebHost.draw();
    },

    draw: function () {
      const frame = WebHost.frame, canvas = Module.canvas;
      if (!frame) return;
      const dpr = window.devicePixelRatio || 1;
      const boxW = parseFloat(canvas.style.width) * dpr, boxH = parseFloat(canvas.style.height) * dpr;
      const kx = _web_sharp_multiple(frame.width, boxW);
      const ky = _web_sharp_multiple(frame.height, boxH);
      if (canvas.width !== frame.width * kx) canvas.width = frame.width * kx;
      if (canvas.height !== frame.height * ky) canvas.height = frame.height * ky;
      const ctx = canvas.getContext('2d', {alpha: false});
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(frame, 0, 0, canvas.width, canvas.height);
    },

    present: function (rgba, width, height) {
      if (!WebHost.frame) WebHost.frame = document.createElement('canvas');
      const frame = WebHost.frame;
      if (frame.width !== width || frame.height !== height || !WebHost.image) {
        frame.width = width;
        frame.height = height;
        WebHost.image = frame.getContext('2d').createImageData(width, height);
      }
      WebHost.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
      frame.getContext('2d').putImageData(WebHost.image, 0, 0);
      WebHost.draw();
      WebHost.frameReady = false;
      requestAnimationFrame(() => {
        WebHost.frameReady = true;
        if (WebHost.wantFrame && WebHost.waker) WebHost.waker(1);
      });
      Module.framesPresented = (Module.framesPresented || 0) + 1;
      if (Module.firstFrameAt === undefined) Module.firstFrameAt = performance.now();
    },

    // The storage of the written files: IndexedDB, one entry a file of the game
    // folder, copied into the folder (memory) at the start and written back each
    // time a program closes a file it wrote. The database, its object store, its
    // keys and the entries' shape are those Emscripten's IDBFS used, mounted at
    // /store, so a choice kept by an earlier build is read as it was.
    // Resolves to 'idb', or to the reason the storage cannot be used.
    openStorage: function () {
      return WebHost.transact('readonly', (store) => {
        const entries = [];
        store.openCursor().onsuccess = (e) => {
          const cursor = e.target.result;
          if (!cursor) return;
          entries.push([cursor.key, cursor.value]);
          cursor.continue();
        };
        return entries;
      }).then((entries) => {
        // None kept yet (no param.dat): setup runs first.
        const damaged = [];
        for (const pair of entries) {
          const key = pair[0], entry = pair[1];
          const name = WebHost.fileOf(key, entry);
          try {
            if (name === null) throw new Error('not a file of the game folder');
            const c = entry.contents;
            FS.writeFile(WebHost.gameDir + '/' + name,
                         new Uint8Array(c.buffer, c.byteOffset, c.byteLength));
          } catch (e) {
            damaged.push(key);
          }
        }
        WebHost.storage = 'idb';
        if (damaged.length === 0) return 'idb';
        // One bad entry must not cost the others: it goes, and the page says so.
        return WebHost.transact('readwrite', (store) => {
          for (const key of damaged) store.delete(key);
        }).then(() => {
          WebHost.tell('damaged');
          return 'idb';
        }, (error) => WebHost.refuse(WebHost.reasonOf(error)));
      }, (error) => WebHost.refuse(WebHost.reasonOf(error)));
    },

    // The file's name in the game folder, for an entry that is one of its files.
    fileOf: function (key, entry) {
      const prefix = WebHost.storeDir + '/';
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
      if (WebHost.db) return Promise.resolve(WebHost.db);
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
              if (WebHost.db === db) WebHost.db = null;
            };
            db.onclose = () => { if (WebHost.db === db) WebHost.db = null; };
            WebHost.db = db;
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
      const done = WebHost.connect().then((db) => new Promise((resolve, reject) => {
        const t = db.transaction('FILE_DATA', mode);
        const result = work(t.objectStore('FILE_DATA'));
        t.oncomplete = () => resolve(result);
        t.onabort = () => reject(t.error || new DOMException('The write was aborted.', 'AbortError'));
      }));
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          reject(new DOMException('The storage did not answer.', 'TimeoutError'));
        }, WebHost.storeTimeoutMs);
        done.then((v) => { clearTimeout(timer); resolve(v); },
                  (e) => { clearTimeout(timer); reject(e); });
      });
    },

    tell: function (reason) {
      if (Module.onStorageProblem) Module.onStorageProblem(reason);
    },

    refuse: function (reason) {
      WebHost.storage = reason;
      WebHost.tell(reason);
      return reason;
    },

    // Writes a file of the game folder through to the store; a failure keeps it
    // for this visit only and tells the page why.
    persist: function (name) {
      if (WebHost.storage !== 'idb') return Promise.resolve(false);
      const path = WebHost.gameDir + '/' + name;
      let entry = null;
      try {
        entry = {timestamp: new Date(), mode: FS.stat(path).mode, contents: FS.readFile(path)};
      } catch (e) {
        return Promise.resolve(false);  // nothing written
      }
      // Written each time, never skipped as the same as what this page read:
      // another tab may have stored another choice since, and the last one made
      // is the one kept.
      const put = () => WebHost.transact('readwrite', (store) => {
        store.put(entry, WebHost.storeDir + '/' + name);
      });
      return put().catch((error) => {
        const reason = WebHost.reasonOf(error);
        if (reason === 'full' || reason === 'stuck') throw error;
        // The browser may have closed the connection under the page (the site's
        // data cleared): once more, on a new one.
        if (WebHost.db) WebHost.db.close();
        WebHost.db = null;
        return put();
      }).then(() => true, (error) => {
        WebHost.refuse(WebHost.reasonOf(error));
        return false;
      });
    },

    expose: function () {
      Module.openStorage = WebHost.openStorage;
      Module.gameDir = WebHost.gameDir;
      Module.toggleFullscreen = WebHost.toggleFullscreen;
      Module.requestStop = function () { if (WebHost.c) WebHost.push([WebHost.c.stop]); };
      Module.programRunning = function () { return WebHost.running; };
    },
  },

  web_host_start__deps: ['$WebHost'],
  web_host_start: function (constants, count) {
    const n = Array.from(HEAP32.subarray(constants >> 2, (constants >> 2) + count));
    WebHost.c = {key: n[0], move: n[1], button: n[2], releaseAll: n[3], stop: n[4], ctrl: n[5],
                 alt: n[6], numLock: n[7], meta: n[8], firstFunctionKey: n[9],
                 lastFunctionKey: n[10]};
    WebHost.events = WebHost.lastMove ? [WebHost.lastMove] : [];
    WebHost.running = true;
    Module.textScreenShown = false;
    WebHost.listen();
  },

  web_next_event__deps: ['$WebHost'],
  web_next_event: function (fields) {
    const event = WebHost.events.shift();
    if (!event) return 0;
    for (let i = 0; i < 7; ++i) HEAPF64[(fields >> 3) + i] = event[i] || 0;
    return event[0];
  },

  web_wait__deps: ['$WebHost', '$Asyncify'],
  web_wait: function (ms) {
    return Asyncify.handleSleep((wakeUp) => {
      let timer = 0;
      const finish = (woken) => {
        if (WebHost.waker !== finish) return;
        WebHost.waker = null;
        clearTimeout(timer);
        wakeUp(woken);
      };
      WebHost.waker = finish;
      if (WebHost.events.length > 0 || (WebHost.wantFrame && WebHost.frameReady)) {
        timer = setTimeout(() => finish(1), 0);
      } else {
        timer = setTimeout(() => finish(0), Math.max(0, ms));
      }
    });
  },

  web_frame_ready__deps: ['$WebHost'],
  // Whether the browser takes a frame now; when not, the program's sleep ends
  // at the next animation frame, to offer it again.
  web_frame_ready: function () {
    WebHost.wantFrame = !WebHost.frameReady;
    return WebHost.frameReady ? 1 : 0;
  },

  web_present__deps: ['$WebHost'],
  web_present: function (rgba, width, height) { WebHost.present(rgba, width, height); },

  web_console: function (bytes, length, isError) {
    let text = '';
    for (let i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
    if (Module.onConsole) Module.onConsole(text, isError !== 0);
  },

  web_time_of_day_ms: function () {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
           d.getMilliseconds();
  },

  web_file_written__deps: ['$WebHost', '$Asyncify'],
  web_file_written: function (name) {
    const file = UTF8ToString(name);
    return Asyncify.handleSleep((wakeUp) => {
      WebHost.persist(file).then(() => wakeUp());
    });
  },

  web_host_end__deps: ['$WebHost'],
  web_host_end: function (textShown) {
    WebHost.running = false;
    Module.textScreenShown = textShown !== 0;
  },
});
