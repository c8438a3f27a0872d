// The browser host's gamepads: the Gamepad API's pads in its standard layout,
// handed to the core as they change (the core maps them:
// platform/core/input/gamepad.h), and the touch screen's key pad's arrows as
// a D-pad of their own. While a pad is connected the pads are read by a
// timer: at the rate of animation frames while they change, and half as often
// once they have been still for a second (a loop of animation frames with
// nothing to draw kept Chromium's renderer at 4% of a core, the timer at 2.3%,
// the slower one at 1.3%). With no pad, nothing runs. A line beside the canvas
// says how a pad plays.
// Needs: host_constants.js, WebInput's queue (input.js), and the page's
// #play button, before which the line goes (page/index.html).

mergeInto(LibraryManager.library, {
  $WebGamepad__deps: ['$WebInput', '$HostConstants'],
  $WebGamepad__postset: 'WebGamepad.listen(); Module.holdArrow = WebGamepad.holdArrow;',
  $WebGamepad: {
    pads: {},      // by the pad's index: {standard, buttons: [], axes: []} as last handed in
    polling: false,
    period: 1000 / 60,       // ms between two reads while the pads change
    stillPeriod: 1000 / 30,  // ... and once they have been still for stillAfter ms
    stillAfter: 1000,
    changed: 0,              // performance.now() of the last change, or connection
    warned: false,           // a read failed, and the console was told
    notice: null,  // the line beside the canvas
    words: 'Gamepad: stick moves the pointer, A clicks, B is Esc, Start is the key, ' +
           'the D-pad steers',
    unmapped: ' (this pad has no standard layout: its buttons are used by their numbers)',

    // The touch screen's key pad (page/pad.js): its arrows are a D-pad of their
    // own, so that a held arrow repeats by the core's one rule. code: the
    // arrow's KeyboardEvent.code.
    keyPad: -1,  // its number among the pads: no pad of the Gamepad API has it
    holdArrow: function (code, down) {
      const pad = HostConstants.padButton;
      const arrows = {ArrowUp: pad.up, ArrowDown: pad.down, ArrowLeft: pad.left,
                      ArrowRight: pad.right};
      if (code in arrows) {
        WebInput.push([HostConstants.event.padButton, WebGamepad.keyPad, arrows[code],
                       down ? 1 : 0]);
      }
    },

    listen: function () {
      window.addEventListener('gamepadconnected', (e) => WebGamepad.connected(e.gamepad));
      window.addEventListener('gamepaddisconnected', (e) => WebGamepad.disconnected(e.gamepad));
    },

    // A program starts: it gets every pad's state afresh.
    start: function () {
      for (const pad of Object.values(WebGamepad.pads)) {
        pad.buttons = [];
        pad.axes = [];
      }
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
      WebInput.push([HostConstants.event.padGone, pad.index]);
      WebGamepad.tell();
    },

    // The line shows while a pad is connected. Its coming and going changes the
    // stage's box, which the layout follows by itself (layout.js).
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
      WebGamepad.notice.hidden = pads.length === 0;
      WebGamepad.notice.textContent = WebGamepad.words +
          (pads.some((p) => !p.standard) ? WebGamepad.unmapped : '');
    },

    poll: function () {
      if (Object.keys(WebGamepad.pads).length === 0) {
        WebGamepad.polling = false;
        return;
      }
      const now = performance.now();
      // Whatever a pad of the browser's throws, the reading goes on.
      let changed = false;
      try {
        changed = WebGamepad.read();
      } catch (error) {
        if (!WebGamepad.warned) console.warn('A gamepad could not be read:', error);
        WebGamepad.warned = true;
      }
      if (changed) WebGamepad.changed = now;
      const still = now - WebGamepad.changed >= WebGamepad.stillAfter;
      setTimeout(WebGamepad.poll, still ? WebGamepad.stillPeriod : WebGamepad.period);
    },

    // Each change since the last read goes to the program; a program that
    // starts gets every pad's state afresh. Says whether anything changed. A
    // button missing from a pad's list is a button not pressed.
    read: function () {
      if (!WebInput.running) return false;
      const e = HostConstants.event;
      let changed = false;
      const now = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
      for (const pad of now) {
        const was = pad && pad.connected && WebGamepad.pads[pad.index];
        if (!was) continue;
        const buttons = Math.min((pad.buttons || []).length, HostConstants.padButton.count);
        for (let b = 0; b < buttons; ++b) {
          const button = pad.buttons[b];
          const down = !!(button && button.pressed);
          if (down !== (was.buttons[b] || false)) {
            was.buttons[b] = down;
            changed = true;
            WebInput.push([e.padButton, pad.index, b, down ? 1 : 0]);
          }
        }
        const axes = Math.min((pad.axes || []).length, HostConstants.padAxis.count);
        for (let a = 0; a < axes; ++a) {
          const value = Number(pad.axes[a]), old = a in was.axes ? was.axes[a] : 0;
          // The same value, NaN included, is no change (the core takes no
          // value that is not a number).
          if (value !== old && !(Number.isNaN(value) && Number.isNaN(old))) {
            was.axes[a] = value;
            changed = true;
            WebInput.push([e.padAxis, pad.index, a, value]);
          }
        }
      }
      return changed;
    },
  },

  web_gamepad_start__deps: ['$WebGamepad'],
  web_gamepad_start: function () {
    WebGamepad.start();
  },
});
