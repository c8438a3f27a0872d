// The browser host's layout: the canvas as the largest 4:3 box of the page's
// stage (the C++'s rule, rules.cpp), on whole device pixels, followed through
// a resize of the window, a change of the stage's box, fullscreen and a change
// of the device pixel ratio alone (a window moved to another screen); the box
// in device pixels and the sharp multiple the painters draw at; fullscreen.
// Needs: the rules of rules.cpp, and Module.canvas and Module.stage from the
// page (page/page.js).

mergeInto(LibraryManager.library, {
  $WebLayout__deps: ['web_picture_width', 'web_picture_height', 'web_sharp_multiple'],
  $WebLayout__postset: 'Module.toggleFullscreen = WebLayout.toggleFullscreen;',
  $WebLayout: {
    changed: null,  // called after each layout: the painter draws what it changed
    ratio: null,    // the query for the device pixel ratio as it is, held while it listens

    toggleFullscreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (Module.stage.requestFullscreen) {
        Module.stage.requestFullscreen().catch(() => {});
      }
    },

    // Lays the canvas out now and whenever the stage or the screen changes.
    listen: function (changed) {
      if (WebLayout.changed) return;
      WebLayout.changed = changed;
      window.addEventListener('resize', WebLayout.layout);
      // The page's bars above the stage come and go: its box changes with them.
      new ResizeObserver(() => WebLayout.layout()).observe(Module.stage);
      document.addEventListener('fullscreenchange', WebLayout.layout);
      WebLayout.watchRatio();
      WebLayout.layout();
    },

    // The device pixel ratio can change with no resize (the window moved to a
    // screen of another density, the page zoomed): a query for the ratio as it
    // is now stops matching then. The query is held: one that nothing holds
    // may be collected with its listener.
    watchRatio: function () {
      if (!window.matchMedia) return;
      const now = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      const moved = () => {
        now.removeEventListener('change', moved);
        WebLayout.watchRatio();
        WebLayout.layout();
      };
      now.addEventListener('change', moved);
      WebLayout.ratio = now;
    },

    // The canvas: the picture's box in the stage.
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
      if (WebLayout.changed) WebLayout.changed();
    },

    // The box in device pixels, and the sharp multiple of a picture of
    // width x height in it.
    box: function (width, height) {
      const canvas = Module.canvas, dpr = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(parseFloat(canvas.style.width) * dpr || width));
      const h = Math.max(1, Math.round(parseFloat(canvas.style.height) * dpr || height));
      return {w: w, h: h, kx: _web_sharp_multiple(width, w), ky: _web_sharp_multiple(height, h)};
    },
  },
});
