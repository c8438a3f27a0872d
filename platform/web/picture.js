// The browser host's picture: the frames the program presents (web_host.cpp),
// paced by the browser's animation frames, and the painter that draws them on
// the canvas: WebGL where the browser draws it on a GPU, the 2D canvas
// elsewhere and while a WebGL context is lost.
// Needs: WebLayout (the box to draw in), the two painters (paint_2d.js,
// paint_webgl.js), and Module.canvas from the page (page/page.js).

mergeInto(LibraryManager.library, {
  $WebPicture__deps: ['$WebLayout', '$Paint2d', '$PaintWebgl'],
  $WebPicture: {
    picture: null,       // the last frame: where it is in the module's memory, and its size
    painter: null,       // draws it on the canvas
    wantFrame: false,    // the program has a frame to show when the browser is ready for it
    frameReady: true,    // an animation frame has passed since the last frame
    waker: null,         // called at the animation frame while the program sleeps

    // Draws what changed (rects, or all of it when null; none: only what a new
    // size of the canvas needs) onto the canvas.
    draw: function (rects) {
      const p = WebPicture.picture;
      if (!p) return;
      if (!WebPicture.painter) WebPicture.painter = WebPicture.choosePainter();
      WebPicture.painter.draw(p, WebLayout.box(p.width, p.height), rects);
    },

    // WebGL where the browser draws it on a GPU; the 2D canvas where WebGL is
    // missing or drawn in software (SwiftShader, llvmpipe), which costs there
    // several times what the 2D canvas costs (bench/web_bench.py). The page's
    // address can choose: ?present=webgl or ?present=2d.
    choosePainter: function () {
      const asked = new URLSearchParams(location.search).get('present');
      if (asked !== '2d') {
        const gl = PaintWebgl.make(Module.canvas, asked !== 'webgl', () => WebPicture.draw(null));
        if (gl) return gl;
      }
      return Paint2d.make(Module.canvas);
    },

    // The picture: the whole frame as RGBA in the module's memory, and the
    // rectangles that changed since the last one, as x, y, w, h. The page
    // draws them now, and takes no other frame until an animation frame has
    // passed.
    present: function (rgba, width, height, rects, count) {
      const changed = [];
      for (let i = rects >> 2; i < (rects >> 2) + 4 * count; i += 4)
        if (HEAP32[i + 2] > 0 && HEAP32[i + 3] > 0) changed.push(HEAP32.slice(i, i + 4));
      const old = WebPicture.picture;
      const resized = !old || old.width !== width || old.height !== height;
      WebPicture.picture = {rgba: rgba, width: width, height: height};
      if (resized || changed.length > 0) WebPicture.draw(resized ? null : changed);
      WebPicture.frameReady = false;
      requestAnimationFrame(() => {
        WebPicture.frameReady = true;
        if (WebPicture.waker) WebPicture.waker();
      });
    },
  },

  web_present__deps: ['$WebPicture'],
  web_present: function (rgba, width, height, rects, count) {
    WebPicture.present(rgba, width, height, rects, count);
  },

  web_frame_ready__deps: ['$WebPicture'],
  // Whether the browser takes a frame now; when not, the program's sleep ends
  // at the next animation frame, to offer it again.
  web_frame_ready: function () {
    WebPicture.wantFrame = !WebPicture.frameReady;
    return WebPicture.frameReady ? 1 : 0;
  },
});
