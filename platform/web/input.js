// The browser host's input queue (web_host.cpp takes it in): the keyboard by
// KeyboardEvent.code and .key, the pointer and the left button over the
// canvas, and the events of the other scripts (gamepads.js), queued for the
// running program and waking it from its sleep. What a key is to the page
// (the program's, the browser's, or fullscreen) is the C++'s rule.
// Needs: host_constants.js, the rules of rules.cpp, Module.canvas and
// Module.stage from the page (page/page.js), and WebLayout for fullscreen.

mergeInto(LibraryManager.library, {
  $WebInput__deps: ['$HostConstants', '$WebLayout', 'web_key_action'],
  $WebInput__postset: 'WebInput.expose();',
  $WebInput: {
    events: [],
    lastMove: null,      // where the pointer was last, while no program ran
    waker: null,         // ends the program's current wait (host.js)
    running: false,      // a program runs: its keys are kept from the browser
    listening: false,

    // KeyboardEvent.code as HID usages of the keyboard page: the keys the PC
    // keyboard has, and F11 (fullscreen). F12 is the browser's.
    usages: (function () {
      const u = {};
      for (let i = 0; i < 26; ++i) u['Key' + String.fromCharCode(65 + i)] = 0x04 + i;
      for (let i = 1; i <= 9; ++i) u['Digit' + i] = 0x1d + i;
      u.Digit0 = 0x27;
      const named = ['Enter', 'Escape', 'Backspace', 'Tab', 'Space', 'Minus', 'Equal',
                     'BracketLeft', 'BracketRight', 'Backslash', '', 'Semicolon', 'Quote',
                     'Backquote', 'Comma', 'Period', 'Slash'];
      named.forEach((name, i) => { if (name) u[name] = 0x28 + i; });
      for (let i = 1; i <= 11; ++i) u['F' + i] = 0x39 + i;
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
      if (!WebInput.running) {
        if (event[0] === HostConstants.event.move) WebInput.lastMove = event;
        return;
      }
      WebInput.events.push(event);
      if (WebInput.waker) WebInput.waker(HostConstants.woken.byPage);
    },

    // A program starts: it takes the input from here on.
    start: function () {
      WebInput.events = WebInput.lastMove ? [WebInput.lastMove] : [];
      WebInput.running = true;
      WebInput.listen();
    },

    onKey: function (e) {
      const m = HostConstants.modifier, usage = WebInput.usages[e.code] || 0;
      const modifiers = (e.ctrlKey ? m.ctrl : 0) | (e.altKey ? m.alt : 0) |
                        (e.getModifierState('NumLock') ? m.numLock : 0) | (e.metaKey ? m.meta : 0);
      const action = _web_key_action(usage, modifiers);
      if (action === HostConstants.key.forFullscreen) {
        e.preventDefault();
        if (!e.repeat) WebLayout.toggleFullscreen();
        return;
      }
      if (!WebInput.running) return;
      const chars = Array.from(e.key);
      const character = chars.length === 1 ? chars[0].codePointAt(0) : 0;
      if (usage === 0 && character === 0) return;
      if (action === HostConstants.key.forProgram) e.preventDefault();
      WebInput.push([HostConstants.event.key, usage, character, modifiers]);
    },

    // The pointer, with where the canvas lies: the host maps it to the picture.
    onMove: function (e) {
      const r = Module.canvas.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) return;
      WebInput.push([HostConstants.event.move, e.clientX, e.clientY, r.left, r.top, r.width,
                     r.height]);
    },

    onButton: function (e) {
      if (e.button !== 0) return;
      WebInput.onMove(e);
      if (e.type === 'mousedown') {
        if (!WebInput.running) return;
        e.preventDefault();
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      }
      WebInput.push([HostConstants.event.button, e.type === 'mousedown' ? 1 : 0]);
    },

    listen: function () {
      if (WebInput.listening) return;
      WebInput.listening = true;
      window.addEventListener('keydown', WebInput.onKey);
      Module.stage.addEventListener('mousemove', WebInput.onMove);
      Module.stage.addEventListener('mousedown', WebInput.onButton);
      window.addEventListener('mouseup', WebInput.onButton);
      window.addEventListener('blur', () => WebInput.push([HostConstants.event.releaseAll]));
      document.addEventListener('visibilitychange', () => {
        if (document.hidden) WebInput.push([HostConstants.event.releaseAll]);
      });
    },

    expose: function () {
      Module.requestStop = function () { WebInput.push([HostConstants.event.stop]); };
      // A key pressed by the page's own controls (a replay's buttons), as the
      // keyboard's key of that KeyboardEvent.code and .key would be.
      Module.pressKey = function (code, key) {
        WebInput.push([HostConstants.event.key, WebInput.usages[code] || 0,
                       key ? key.codePointAt(0) : 0, 0]);
      };
      Module.programRunning = function () { return WebInput.running; };
    },
  },

  web_next_event__deps: ['$WebInput'],
  web_next_event: function (fields) {
    const event = WebInput.events.shift();
    if (!event) return HostConstants.event.none;
    for (let i = 0; i < HostConstants.event.fields; ++i)
      HEAPF64[(fields >> 3) + i] = event[i] || 0;
    return event[0];
  },
});
