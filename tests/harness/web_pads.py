"""Scripted gamepads in the page: navigator.getGamepads replaced, from a script that
runs before the page's own, by pads of the script's own in the Gamepad API's
standard layout, with gamepadconnected and gamepaddisconnected dispatched as a
browser dispatches them; what the page tests of gamepads and the browser
benchmarks press and tilt."""

import time

from harness.core import wait_for
from harness.stick import StickHand

# The standard layout's buttons.
A, B, X, Y, BACK, START, UP, DOWN, LEFT, RIGHT = 0, 1, 2, 3, 8, 9, 12, 13, 14, 15
LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y = 0, 1, 2, 3
SCRIPTED_PADS = """
(() => {
  const pads = [];
  let reads = 0;
  const loose = () => ({pressed: false, touched: false, value: 0});
  Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: function () {
    ++reads;
    return pads.slice();
  }});
  const tell = (type, pad) => {
    const e = new Event(type);
    Object.defineProperty(e, 'gamepad', {value: pad});
    window.dispatchEvent(e);
  };
  window.scriptedPads = {
    plug(index, mapping) {
      const pad = {id: 'Scripted pad ' + index, index, connected: true, mapping,
                   timestamp: performance.now(), buttons: Array.from({length: 17}, loose),
                   axes: [0, 0, 0, 0]};
      pads[index] = pad;
      tell('gamepadconnected', pad);
    },
    unplug(index) {
      const pad = pads[index];
      pads[index] = null;
      pad.connected = false;
      tell('gamepaddisconnected', pad);
    },
    button(index, b, down) {
      pads[index].buttons[b] = {pressed: down, touched: down, value: down ? 1 : 0};
      pads[index].timestamp = performance.now();
      return reads;
    },
    axis(index, a, value) {
      pads[index].axes[a] = value;
      pads[index].timestamp = performance.now();
    },
    // A button missing from the pad's list, as a browser may give it.
    hole(index, b) {
      delete pads[index].buttons[b];
    },
    reads() { return reads; },
  };
})();
"""


class ScriptedPads(StickHand):
    """The page's scripted pads; the pointer followed as the glides take it."""

    A, LEFT_X, LEFT_Y, UP, LEFT, RIGHT, START = A, LEFT_X, LEFT_Y, UP, LEFT, RIGHT, START

    def __init__(self, page):
        self.page = page

    def call(self, what):
        return self.page.evaluate(f"window.scriptedPads.{what}")

    def plug(self, n=0, mapping="standard"):
        self.call(f"plug({n}, '{mapping}')")

    def unplug(self, n=0):
        self.call(f"unplug({n})")

    def button(self, b, down, n=0):
        """Presses or lets go of a button; the number of reads of the pads before."""
        return self.call(f"button({n}, {b}, {'true' if down else 'false'})")

    def read_since(self, before):
        """Waits for the page to read the pads after a change made when it had read
        them before times: a press or a release that no read saw would be lost, as
        it is for a page whose timers come late on a busy machine."""
        wait_for(lambda: self.reads() > before, 5, "the page to read the pads")

    def press(self, b, n=0, hold=0.1):
        self.read_since(self.button(b, True, n))
        time.sleep(hold)
        self.read_since(self.button(b, False, n))
        time.sleep(0.3)

    def tap(self, b, n=0):
        """As short a press as the page can see: down for one read, up for the next."""
        self.read_since(self.button(b, True, n))
        self.read_since(self.button(b, False, n))

    def axis(self, a, value, n=0):
        """value: a number, or a JavaScript expression such as NaN."""
        self.call(f"axis({n}, {a}, {value})")

    def hole(self, b, n=0):
        self.call(f"hole({n}, {b})")

    def reads(self):
        return self.call("reads()")

    def tilt(self, a, deflection, n=0):
        self.axis(a, deflection, n)
