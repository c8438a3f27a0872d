// The browser host's 2D-canvas painter, on a canvas of the box's own device
// pixels. Where the box is a whole multiple of the picture, the changed
// rectangles are put on a canvas of the picture's own size straight from the
// module's memory, then drawn from there onto the visible canvas at the
// multiple; elsewhere the page mixes the box's pixels that the changed
// rectangles reach by the C++'s sharp-scaling table (rules.cpp, as the WebGL
// painter's shader does) and puts them on the visible canvas, which the
// browser then shows as it is, with no scaling of its own.
// Needs: the module's memory (HEAPU8, HEAP32), web_scale_axis of rules.cpp;
// the picture and box from picture.js.

mergeInto(LibraryManager.library, {
  $Paint2d__deps: ['web_scale_axis'],
  $Paint2d: {
    // One axis's table from `from` picture pixels to `to` box pixels: for each
    // box pixel its two picture pixels and the second's weight in 256ths; for
    // each picture pixel the first and last box pixel it reaches.
    axis: function (from, to) {
      const at = _web_scale_axis(from, to) >> 2;
      const a = new Int32Array(to), b = new Int32Array(to), w = new Int32Array(to);
      for (let j = 0; j < to; ++j) {
        a[j] = HEAP32[at + 3 * j];
        b[j] = HEAP32[at + 3 * j + 1];
        w[j] = HEAP32[at + 3 * j + 2];
      }
      const reach = HEAP32.slice(at + 3 * to, at + 3 * to + 2 * from);
      return {from: from, to: to, a: a, b: b, w: w,
              first: (i) => reach[2 * i], last: (i) => reach[2 * i + 1]};
    },

    make: function (canvas) {
      const frame = document.createElement('canvas');
      const frameContext = frame.getContext('2d');
      let context = null, image = null, xs = null, ys = null;

      // The box's pixels that rectangle r of the picture reaches, mixed by the
      // tables and put on the canvas.
      const mixed = (p, r) => {
        const x0 = xs.first(r[0]), x1 = xs.last(r[0] + r[2] - 1);
        const y0 = ys.first(r[1]), y1 = ys.last(r[1] + r[3] - 1);
        if (x1 < x0 || y1 < y0) return;
        const out = new ImageData(x1 - x0 + 1, y1 - y0 + 1), d = out.data;
        const heap = HEAPU8, row = p.width * 4;
        let o = 0;
        for (let y = y0; y <= y1; ++y) {
          const ra = p.rgba + ys.a[y] * row, rb = p.rgba + ys.b[y] * row, wy = ys.w[y];
          if (wy === 0) {  // a row of one picture row: its blend across alone
            for (let x = x0; x <= x1; ++x) {
              const ia = ra + xs.a[x] * 4, ib = ra + xs.b[x] * 4, wx = xs.w[x];
              d[o] = (heap[ia] * (256 - wx) + heap[ib] * wx + 128) >> 8;
              d[o + 1] = (heap[ia + 1] * (256 - wx) + heap[ib + 1] * wx + 128) >> 8;
              d[o + 2] = (heap[ia + 2] * (256 - wx) + heap[ib + 2] * wx + 128) >> 8;
              d[o + 3] = 255;
              o += 4;
            }
            continue;
          }
          for (let x = x0; x <= x1; ++x) {
            const ia = xs.a[x] * 4, ib = xs.b[x] * 4, wx = xs.w[x];
            for (let k = 0; k < 3; ++k) {
              const top = (heap[ra + ia + k] * (256 - wx) + heap[ra + ib + k] * wx + 128) >> 8;
              const bottom = (heap[rb + ia + k] * (256 - wx) + heap[rb + ib + k] * wx + 128) >> 8;
              d[o + k] = (top * (256 - wy) + bottom * wy + 128) >> 8;
            }
            d[o + 3] = 255;
            o += 4;
          }
        }
        context.putImageData(out, x0, y0);
      };

      return {
        kind: '2d',
        canvas: canvas,
        // p: the picture ({rgba, width, height}); box: WebLayout.box's; rects:
        // the changed ones, null for all.
        draw: function (p, box, rects) {
          if (!context) context = canvas.getContext('2d', {alpha: false});
          if (canvas.width !== box.w || canvas.height !== box.h) {
            canvas.width = box.w;
            canvas.height = box.h;
            rects = null;
          }
          const all = [[0, 0, p.width, p.height]];
          if (box.w !== p.width * box.kx || box.h !== p.height * box.ky) {
            if (!xs || xs.from !== p.width || xs.to !== box.w) xs = Paint2d.axis(p.width, box.w);
            if (!ys || ys.from !== p.height || ys.to !== box.h) ys = Paint2d.axis(p.height, box.h);
            for (const r of rects || all) mixed(p, r);
            return;
          }
          if (frame.width !== p.width || frame.height !== p.height) {
            frame.width = p.width;
            frame.height = p.height;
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
          context.imageSmoothingEnabled = false;
          for (const r of rects || all) {
            frameContext.putImageData(image, 0, 0, r[0], r[1], r[2], r[3]);
            context.drawImage(frame, r[0], r[1], r[2], r[3], r[0] * box.kx, r[1] * box.ky,
                              r[2] * box.kx, r[3] * box.ky);
          }
        },
      };
    },
  },
});
