// The browser side of the web host (web_host.cpp): the input queue, the canvas
// as the PC's monitor, the text output, and the written files (param.dat) in
// the browser's storage.
// The page (web/page.js) gives Module.canvas and Module.stage, the element the
// canvas is centred in, before the module starts.

mergeInto(LibraryManager.library, {
  $WebHost__deps: ['$FS', '$IDBFS', 'web_picture_width', 'web_picture_height',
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
    storeDir: '/store',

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

    // The storage of the written files: IndexedDB mounted at /store, copied
    // into the game folder (memory) at the start and back each time a program
    // closes a file it wrote. Resolves to 'idb', or to the reason the storage
    // cannot be used.
    openStorage: function () {
      return new Promise((resolve) => {
        try {
          FS.mkdir(WebHost.storeDir);
          FS.mount(IDBFS, {}, WebHost.storeDir);
          FS.syncfs(true, (error) => {
            if (error) return resolve(WebHost.refuse('refused'));
            // None kept yet (no param.dat): setup runs first.
            for (const name of FS.readdir(WebHost.storeDir)) {
              if (name === '.' || name === '..') continue;
              FS.writeFile(WebHost.gameDir + '/' + name,
                           FS.readFile(WebHost.storeDir + '/' + name));
            }
            resolve(WebHost.storage = 'idb');
          });
        } catch (e) {
          resolve(WebHost.refuse('refused'));
        }
      });
    },

    refuse: function (reason) {
      WebHost.storage = reason;
      if (Module.onStorageProblem) Module.onStorageProblem(reason);
      return reason;
    },

    // Writes a file of the game folder through to IndexedDB; a failure
    // (storage full, or taken away) keeps it for this visit only and tells the
    // page.
    persist: function (name) {
      return new Promise((resolve) => {
        if (WebHost.storage !== 'idb') return resolve(false);
        let data = null;
        try {
          data = FS.readFile(WebHost.gameDir + '/' + name);
        } catch (e) {
          return resolve(false);  // nothing written
        }
        try {
          let same = false;
          try {
            const kept = FS.readFile(WebHost.storeDir + '/' + name);
            same = kept.length === data.length && kept.every((b, i) => b === data[i]);
          } catch (e) {
          }
          if (same) return resolve(true);
          FS.writeFile(WebHost.storeDir + '/' + name, data);
          FS.syncfs(false, (error) => {
            if (error) {
              WebHost.refuse('full');
              return resolve(false);
            }
            resolve(true);
          });
        } catch (e) {
          WebHost.refuse('full');
          resolve(false);
        }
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
