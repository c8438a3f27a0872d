// The browser side of the web host (web_host.cpp): the input queue, the canvas
// as the PC's monitor, the text output, and the written files (param.dat) in
// the browser's storage (IndexedDB).
// The page (page/page.js) gives Module.canvas and Module.stage, the element the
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
    picture: null,       // the last frame: where it is in the module's memory, and its size
    painter: null,       // draws it on the canvas: WebGL, or the 2D canvas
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
      document.addEventListener('visibilitychange', () => {
        if (document.hidden) WebHost.push([WebHost.c.releaseAll]);
      });
      window.addEventListener('resize', WebHost.layout);
      // The page's bars above the stage come and go: its box changes with them.
      new ResizeObserver(() => WebHost.layout()).observe(Module.stage);
      document.addEventListener('fullscreenchange', WebHost.layout);
      WebHost.layout();
    },

    // The canvas: the picture's box in the stage; the painter draws the
    // picture into it by the sharp-scaling rule.
    layout: function () {
      const stage = Module.stage, canvas = Module.canvas;
      const w = stage.clientWidth, h = stage.clientHeight;
      canvas.style.width = _web_picture_width(w, h) + 'px';
      canvas.style.height = _web_picture_height(w, h) + 'px';
      // On whole device pixels: a box that starts between two (the stage
      // centres it) is resampled on its way to the screen, which blends every
      // pixel with its neighbours.
      canvas.style.position = 'relative';
      canvas.style.left = canvas.style.top = '';
      const r = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
      const shift = (v) => Math.round(v * dpr) / dpr - v + 'px';
      canvas.style.left = shift(r.left);
      canvas.style.top = shift(r.top);
      WebHost.draw(null);
    },

    // The box in device pixels, and the sharp multiple of the picture in it.
    box: function () {
      const picture = WebHost.picture, canvas = Module.canvas;
      const dpr = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(parseFloat(canvas.style.width) * dpr || picture.width));
      const h = Math.max(1, Math.round(parseFloat(canvas.style.height) * dpr || picture.height));
      return {w: w, h: h, kx: _web_sharp_multiple(picture.width, w),
              ky: _web_sharp_multiple(picture.height, h)};
    },

    // Draws what changed (rects, or all of it when null) onto the canvas.
    draw: function (rects) {
      if (!WebHost.picture) return;
      if (!WebHost.painter) WebHost.painter = WebHost.choosePainter();
      WebHost.painter.draw(rects);
    },

    // WebGL where the browser draws it on a GPU; the 2D canvas where WebGL is
    // missing or drawn in software (SwiftShader, llvmpipe), which costs there
    // several times what the 2D canvas costs (bench/web_bench.py), and while a
    // WebGL context is lost. The page's address can choose: ?present=webgl or
    // ?present=2d.
    choosePainter: function () {
      const asked = new URLSearchParams(location.search).get('present');
      if (asked !== '2d') {
        const gl = WebHost.glPainter(Module.canvas, asked !== 'webgl');
        if (gl) return gl;
      }
      return WebHost.flatPainter(Module.canvas);
    },

    // The 2D canvas: the changed rectangles put on a canvas of the picture's
    // own size straight from the module's memory, then drawn from there onto
    // the visible canvas at the whole multiple, which the browser scales
    // smoothly down to the box.
    flatPainter: function (canvas) {
      const frame = document.createElement('canvas');
      const frameContext = frame.getContext('2d');
      let context = null, image = null;
      return {
        kind: '2d',
        canvas: canvas,
        draw: function (rects) {
          const p = WebHost.picture, box = WebHost.box();
          if (!context) context = canvas.getContext('2d', {alpha: false});
          if (frame.width !== p.width || frame.height !== p.height) {
            frame.width = p.width;
            frame.height = p.height;
            rects = null;
          }
          const cw = p.width * box.kx, ch = p.height * box.ky;
          if (canvas.width !== cw || canvas.height !== ch) {
            canvas.width = cw;
            canvas.height = ch;
            rects = null;
          }
          // A view of the module's memory: nothing is copied but what is put.
          // Memory that grew, or a frame that moved, takes a new view.
          if (!image || image.data.buffer !== HEAPU8.buffer || image.at !== p.rgba ||
              image.width !== p.width || image.height !== p.height) {
            image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, p.rgba,
                                                        p.width * p.height * 4),
                                  p.width, p.height);
            image.at = p.rgba;
          }
          const all = [[0, 0, p.width, p.height]];
          context.imageSmoothingEnabled = false;
          for (const r of rects || all) {
            frameContext.putImageData(image, 0, 0, r[0], r[1], r[2], r[3]);
            context.drawImage(frame, r[0], r[1], r[2], r[3], r[0] * box.kx, r[1] * box.ky,
                              r[2] * box.kx, r[3] * box.ky);
          }
        },
      };
    },

    // WebGL 2: the picture is a texture of its own size, the changed
    // rectangles copied into it straight from the module's memory, drawn by a
    // shader that samples it as if blown up to the whole multiple by nearest
    // pixels and scaled smoothly down to the box from there.
    glPainter: function (canvas, onGpuOnly) {
      const options = {alpha: false, antialias: false, depth: false, preserveDrawingBuffer: true};
      // Asked of a canvas of its own: a canvas keeps the first kind of
      // context it gives, and the page's may yet be the 2D canvas's.
      if (onGpuOnly) {
        const probe = document.createElement('canvas').getContext('webgl2', options);
        const info = probe && probe.getExtension('WEBGL_debug_renderer_info');
        if (!probe || /swiftshader|llvmpipe|softpipe|software/i.test(
          info && probe.getParameter(info.UNMASKED_RENDERER_WEBGL))) return null;
      }
      const gl = canvas.getContext('webgl2', options);
      if (!gl) return null;
      let program = null, size = null, at = {}, flat = null;
      const vertex = '#version 300 es\n' +
        'void main(){gl_Position=vec4(vec2(gl_VertexID&1,gl_VertexID>>1)*4.-1.,0,1);}';
      // The centre of an output pixel in picture pixels; inside a picture pixel
      // less than half a blown-up pixel from its edge the sample slides
      // towards the neighbour, as linear scaling of the blown-up picture blends.
      const fragment = '#version 300 es\nprecision highp float;' +
        'uniform sampler2D picture;uniform vec2 size,multiple,box;out vec4 colour;' +
        'void main(){vec2 p=vec2(gl_FragCoord.x,box.y-gl_FragCoord.y)*size/box;' +
        'vec2 whole=floor(p),d=p-whole-.5,inner=.5-.5/multiple;' +
        'vec2 t=whole+.5+(d-clamp(d,-inner,inner))*multiple;' +
        'colour=vec4(texture(picture,t/size).rgb,1);}';
      function make() {
        const shader = (type, source) => {
          const s = gl.createShader(type);
          gl.shaderSource(s, source);
          gl.compileShader(s);
          return s;
        };
        program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, vertex));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fragment));
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
        for (const name of ['picture', 'size', 'multiple', 'box'])
          at[name] = gl.getUniformLocation(program, name);
        gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
        for (const k of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER])
          gl.texParameteri(gl.TEXTURE_2D, k, gl.LINEAR);
        for (const k of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T])
          gl.texParameteri(gl.TEXTURE_2D, k, gl.CLAMP_TO_EDGE);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        gl.useProgram(program);
        gl.uniform1i(at.picture, 0);
        size = null;
        return true;
      }
      if (!make()) return null;
      const painter = {
        kind: 'webgl',
        canvas: canvas,
        draw: function (rects) {
          if (flat) return flat.draw(rects);
          const p = WebHost.picture, box = WebHost.box();
          gl.pixelStorei(gl.UNPACK_ROW_LENGTH, p.width);
          if (!size || size[0] !== p.width || size[1] !== p.height) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, p.width, p.height, 0, gl.RGBA,
                          gl.UNSIGNED_BYTE, HEAPU8, p.rgba);
            size = [p.width, p.height];
            rects = null;
          } else {
            for (const r of rects || [])
              gl.texSubImage2D(gl.TEXTURE_2D, 0, r[0], r[1], r[2], r[3], gl.RGBA,
                               gl.UNSIGNED_BYTE, HEAPU8, p.rgba + (r[1] * p.width + r[0]) * 4);
          }
          if (canvas.width !== box.w || canvas.height !== box.h) {
            canvas.width = box.w;
            canvas.height = box.h;
            rects = null;
          }
          gl.viewport(0, 0, box.w, box.h);
          gl.uniform2f(at.size, p.width, p.height);
          gl.uniform2f(at.multiple, box.kx, box.ky);
          gl.uniform2f(at.box, box.w, box.h);
          // The drawing buffer is kept between frames: only the box's pixels
          // that the changed rectangles reach, a pixel more for the blend with
          // their neighbours, are drawn again. A new size of the box or the
          // picture came as no rectangles.
          if (!rects) {
            gl.disable(gl.SCISSOR_TEST);
            gl.drawArrays(gl.TRIANGLES, 0, 3);
            return;
          }
          gl.enable(gl.SCISSOR_TEST);
          const sx = box.w / p.width, sy = box.h / p.height;
          for (const r of rects) {
            const x0 = Math.max(0, Math.floor(r[0] * sx) - 1);
            const x1 = Math.min(box.w, Math.ceil((r[0] + r[2]) * sx) + 1);
            const y0 = Math.max(0, box.h - Math.ceil((r[1] + r[3]) * sy) - 1);
            const y1 = Math.min(box.h, box.h - Math.floor(r[1] * sy) + 1);
            gl.scissor(x0, y0, x1 - x0, y1 - y0);
            gl.drawArrays(gl.TRIANGLES, 0, 3);
          }
        },
      };
      // A lost context: a 2D canvas takes the picture's place until the
      // browser gives the context back, then the WebGL canvas returns whole.
      canvas.addEventListener('webglcontextlost', (e) => {
        e.preventDefault();
        const stand = document.createElement('canvas');
        stand.id = canvas.id;
        stand.style.cssText = canvas.style.cssText;
        stand.hidden = canvas.hidden;
        canvas.replaceWith(stand);
        Module.canvas = stand;
        flat = WebHost.flatPainter(stand);
        painter.kind = 'webgl-lost';
        WebHost.draw(null);
      });
      canvas.addEventListener('webglcontextrestored', () => {
        const stand = flat.canvas;
        flat = null;
        canvas.style.cssText = stand.style.cssText;
        canvas.hidden = stand.hidden;
        stand.replaceWith(canvas);
        Module.canvas = canvas;
        painter.kind = 'webgl';
        if (!make()) flat = WebHost.flatPainter(stand);
        WebHost.draw(null);
      });
      return painter;
    },

    // The picture: the whole frame as RGBA in the module's memory, and the
    // rectangles that changed since the last one, as x, y, w, h. The page
    // draws them now, and takes no other frame until an animation frame has
    // passed.
    present: function (rgba, width, height, rects, count) {
      const changed = [];
      for (let i = rects >> 2; i < (rects >> 2) + 4 * count; i += 4)
        if (HEAP32[i + 2] > 0 && HEAP32[i + 3] > 0) changed.push(HEAP32.slice(i, i + 4));
      const old = WebHost.picture;
      const resized = !old || old.width !== width || old.height !== height;
      WebHost.picture = {rgba: rgba, width: width, height: height};
      if (resized || changed.length > 0) WebHost.draw(resized ? null : changed);
      WebHost.frameReady = false;
      requestAnimationFrame(() => {
        WebHost.frameReady = true;
        if (WebHost.wantFrame && WebHost.waker) WebHost.waker(1);
      });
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
      // How the canvas is drawn: 'webgl', '2d', or 'webgl-lost' while the 2D
      // canvas stands in for a lost WebGL context.
      Module.presentPath = function () { return WebHost.painter ? WebHost.painter.kind : null; };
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
  web_present: function (rgba, width, height, rects, count) {
    WebHost.present(rgba, width, height, rects, count);
  },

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

  // --- Gamepads: the Gamepad API's pads in its standard layout, handed to the
  // core as they change (the core maps them: platform/core/input/gamepad.h). While a
  // pad is connected the pads are read by a timer: at the rate of animation
  // frames while they change, and half as often once they have been still for
  // a second (a loop of animation frames with nothing to draw kept Chromium's
  // renderer at 4% of a core, the timer at 2.3%, the slower one at 1.3%). With
  // no pad, nothing runs. A line beside the canvas says how a pad plays.
  $WebGamepad__deps: ['$WebHost'],
  $WebGamepad__postset: 'WebGamepad.listen(); Module.holdArrow = WebGamepad.holdArrow;',
  $WebGamepad: {
    c: null,       // the host's numbers: event kinds, how many buttons and axes it takes
    pads: {},      // by the pad's index: {standard, buttons: [], axes: []} as last handed in
    polling: false,
    period: 1000 / 60,       // ms between two reads while the pads change
    stillPeriod: 1000 / 30,  // ... and once they have been still for stillAfter ms
    stillAfter: 1000,
    changed: 0,              // performance.now() of the last change, or connection
    notice: null,  // the line beside the canvas
    words: 'Gamepad: stick moves the pointer, A clicks, B is Esc, Start is the key, ' +
           'the D-pad steers',
    unmapped: ' (this pad has no standard layout: its buttons are used by their numbers)',

    // The touch screen's key pad (page/pad.js): its arrows are a D-pad of their
    // own, so that a held arrow repeats by the core's one rule. code: the
    // arrow's KeyboardEvent.code.
    arrows: {ArrowUp: 12, ArrowDown: 13, ArrowLeft: 14, ArrowRight: 15},
    keyPad: -1,  // its number among the pads: no pad of the Gamepad API has it
    holdArrow: function (code, down) {
      const c = WebGamepad.c;
      if (c && code in WebGamepad.arrows)
        WebHost.push([c.button, WebGamepad.keyPad, WebGamepad.arrows[code], down ? 1 : 0]);
    },

    listen: function () {
      window.addEventListener('gamepadconnected', (e) => WebGamepad.connected(e.gamepad));
      window.addEventListener('gamepaddisconnected', (e) => WebGamepad.disconnected(e.gamepad));
    },

    connected: function (pad) {
      if (!pad) return;
      WebGamepad.pads[pad.index] = {standard: pad.mapping === 'standard', buttons: [], axes: []};
      WebGamepad.tell();
      WebGamepad.changed = performance.now();
      if (!WebGamepad.polling) {
        WebGamepad.polling = true;
        setTimeout(WebGamepad.poll, WebGamepad.period);
      }
    },

    disconnected: function (pad) {
      if (!pad || !(pad.index in WebGamepad.pads)) return;
      delete WebGamepad.pads[pad.index];
      if (WebGamepad.c) WebHost.push([WebGamepad.c.gone, pad.index]);
      WebGamepad.tell();
    },

    tell: function () {
      const pads = Object.values(WebGamepad.pads);
      if (!WebGamepad.notice) {
        const line = document.createElement('p');
        line.id = 'gamepad';
        line.setAttribute('role', 'status');
        const play = document.getElementById('play');
        play.parentNode.insertBefore(line, play);
        WebGamepad.notice = line;
      }
      const was = WebGamepad.notice.hidden;
      WebGamepad.notice.hidden = pads.length === 0;
      WebGamepad.notice.textContent = WebGamepad.words +
          (pads.some((p) => !p.standard) ? WebGamepad.unmapped : '');
      if (was !== WebGamepad.notice.hidden) window.dispatchEvent(new Event('resize'));
    },

    poll: function () {
      if (Object.keys(WebGamepad.pads).length === 0) {
        WebGamepad.polling = false;
        return;
      }
      const now = performance.now();
      if (WebGamepad.read()) WebGamepad.changed = now;
      const still = now - WebGamepad.changed >= WebGamepad.stillAfter;
      setTimeout(WebGamepad.poll, still ? WebGamepad.stillPeriod : WebGamepad.period);
    },

    // Each change since the last read goes to the program; a program that
    // starts gets every pad's state afresh. Says whether anything changed.
    read: function () {
      const c = WebGamepad.c;
      if (!c || !WebHost.running) return false;
      let changed = false;
      const now = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const pad of now) {
        const was = pad && pad.connected && WebGamepad.pads[pad.index];
        if (!was) continue;
        const buttons = Math.min(pad.buttons.length, c.buttons);
        for (let b = 0; b < buttons; ++b) {
          const down = pad.buttons[b].pressed;
          if (down !== (was.buttons[b] || false)) {
            was.buttons[b] = down;
            changed = true;
            WebHost.push([c.button, pad.index, b, down ? 1 : 0]);
          }
        }
        const axes = Math.min(pad.axes.length, c.axes);
        for (let a = 0; a < axes; ++a) {
          const value = pad.axes[a];
          if (value !== (was.axes[a] || 0)) {
            was.axes[a] = value;
            changed = true;
            WebHost.push([c.axis, pad.index, a, value]);
          }
        }
      }
      return changed;
    },
  },

  web_gamepad_start__deps: ['$WebGamepad'],
  web_gamepad_start: function (constants, count) {
    const n = Array.from(HEAP32.subarray(constants >> 2, (constants >> 2) + count));
    WebGamepad.c = {button: n[0], axis: n[1], gone: n[2], buttons: n[3], axes: n[4]};
    for (const pad of Object.values(WebGamepad.pads)) {
      pad.buttons = [];
      pad.axes = [];
    }
  },
});
