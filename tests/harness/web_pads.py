"""Scripted gamepads in the page: navigator.getGamepads replaced, from a script that
runs before the page's own, by pads of the script's own in the Gamepad API's
standard layout, with gamepadconnected and gamepaddisconnected dispatched as a
browser dispatches them; what the page tests of gamepads and the browser
benchmarks press and tilt."""

import time

# The standard layout's buttons.
A, B, X, Y, BACK, START, UP, DOWN, LEFT, RIGHT = 0, 1, 2, 3, 8, 9, 12, 13, 14, 15
LEFT_X, LEFT_Y = 0, 1
DEAD_ZONE, FULL_SPEED = 0.15, 640  # the pointer's rule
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
    },
    axis(index, a, value) {
      pads[index].axes[a] = value;
      pads[index].timestamp = performance.now();
    },
    reads() { return reads; },
  };
})();
"""


class ScriptedPads:
    """The page's scripted pads; the pointer followed as the glides take it."""

    def __init__(self, page):
        self.page = page
        self.at = None

    def call(self, what):
        return self.page.evaluate(f"window.scriptedPads.{what}")

    def plug(self, n=0, mapping="standard"):
        self.call(f"plug({n}, '{mapping}')")

    def unplug(self, n=0):
        self.call(f"unplug({n})")

    def button(self, b, down, n=0):
        self.call(f"button({n}, {b}, {'true' if down else 'false'})")

    def press(self, b, n=0, hold=0.1):
        self.button(b, True, n)
        time.sleep(hold)
        self.button(b, False, n)
        time.sleep(0.3)

    def tap(self, b, n=0):
        self.button(b, True, n)
        time.sleep(0.04)
        self.button(b, False, n)
        time.sleep(0.04)

    def axis(self, a, value, n=0):
        self.call(f"axis({n}, {a}, {value})")

    def reads(self):
        return self.call("reads()")

    def glide(self, axis, pixels, n=0):
        """As the window's test glides: just past the dead zone, then 160 pixels a
        second for as long as the distance takes."""
        sign = 1 if pixels > 0 else -1
        self.axis(axis, sign * (DEAD_ZONE + 0.01), n)
        time.sleep(0.3)
        self.axis(axis, sign * (DEAD_ZONE + (1 - DEAD_ZONE) * (160 / FULL_SPEED) ** 0.5), n)
        time.sleep(abs(pixels) / 160)
        self.axis(axis, 0, n)
        time.sleep(0.1)

    def point_at(self, point, n=0):
        if self.at is None:
            self.axis(LEFT_X, -1, n)
            self.axis(LEFT_Y, -1, n)
            time.sleep(1.5)
            self.axis(LEFT_X, 0, n)
            self.axis(LEFT_Y, 0, n)
            self.at = (0, 0)
        if point[0] != self.at[0]:
            self.glide(LEFT_X, point[0] - self.at[0], n)
        if point[1] != self.at[1]:
            self.glide(LEFT_Y, point[1] - self.at[1], n)
        self.at = point

    def click_at(self, point, n=0):
        self.point_at(point, n)
        self.press(A, n)
