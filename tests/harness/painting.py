"""How the page paints its picture, watched from outside it: the page keeps no
record of either for the tests and the benchmarks.

PAINTED, a script's value: how the page's canvas (Module.canvas) is drawn now,
"webgl" or "2d", from the kind of context it has (a canvas keeps the first kind
of context it gives, and gives no other); null without a canvas. Only once the
page has drawn a frame: asked of a canvas with no context yet, it would give it one.
FIRST_FRAME, a script run before the page's own: window.firstFrameAt, the time
(performance.now()) when a picture was first put on the page's canvas (#screen),
by the 2D canvas's putImageData or WebGL's drawArrays.
"""

from harness.core import wait_for

PAINTED = ("(() => { const c = window.Module && Module.canvas; if (!c) return null;"
           " return c.getContext('webgl2') ? 'webgl' : c.getContext('2d') ? '2d' : null; })()")

FIRST_FRAME = """
(() => {
  const watch = (kind, name) => {
    const own = window[kind] && window[kind].prototype[name];
    if (!own) return;
    window[kind].prototype[name] = function (...args) {
      const result = own.apply(this, args);
      if (window.firstFrameAt === undefined && this.canvas.id === 'screen')
        window.firstFrameAt = performance.now();
      return result;
    };
  };
  watch('CanvasRenderingContext2D', 'putImageData');
  watch('WebGL2RenderingContext', 'drawArrays');
})();
"""


def first_frame(page):
    """The page's window.firstFrameAt (FIRST_FRAME's) once there is one."""
    return wait_for(lambda: page.evaluate("window.firstFrameAt ?? null"), 20, "the first frame")
