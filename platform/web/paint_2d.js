// The browser host's 2D-canvas painter, on a canvas of the box's own device
// pixels. The box's pixels that the changed rectangles reach are mixed by the
// C++'s sharp-scaling table (rules.cpp, as the WebGL painter's shader does)
// into one image of the box kept from frame to frame, and put from there on
// the canvas, which the browser then shows as it is, with no scaling of its
// own. Where the box is a whole multiple of the picture, the table mixes
// nothing: each pixel is a copy of one picture pixel, and a row the same as
// the one above it is that row again.
// Needs: the module's memory (HEAPU8, HEAPU32, HEAP32), web_scale_axis of
// rules.cpp; the picture and box from picture.js.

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
      let context = null, image = null, pixels = null, xs = null, ys = null;

      // Box row y from x0 to x1, mixed from the picture p into the image.
      const mixRow = (p, y, x0, x1) => {
        const heap = HEAPU8, words = HEAPU32, d = image.data;
        const ra = (p.rgba >> 2) + ys.a[y] * p.width, rb = (p.rgba >> 2) + ys.b[y] * p.width;
        const wy = ys.w[y];
        let o = y * image.width + x0;
        for (let x = x0; x <= x1; ++x, ++o) {
          const wx = xs.w[x];
          if (wx === 0 && wy === 0) {  // one picture pixel, alpha and all
            pixels[o] = words[ra + xs.a[x]];
            continue;
          }
          const ia = xs.a[x] * 4, ib = xs.b[x] * 4, ta = ra * 4, tb = rb * 4;
          for (let k = 0; k < 3; ++k) {
            const top = (heap[ta + ia + k] * (256 - wx) + heap[ta + ib + k] * wx + 128) >> 8;
            if (wy === 0) {
              d[4 * o + k] = top;
              continue;
            }
            const bottom = (heap[tb + ia + k] * (256 - wx) + heap[tb + ib + k] * wx + 128) >> 8;
            d[4 * o + k] = (top * (256 - wy) + bottom * wy + 128) >> 8;
          }
          d[4 * o + 3] = 255;
        }
      };

      // The box's pixels that rectangle r of the picture reaches, mixed and put.
      const mixed = (p, r) => {
        const x0 = xs.first(r[0]), x1 = xs.last(r[0] + r[2] - 1);
        const y0 = ys.first(r[1]), y1 = ys.last(r[1] + r[3] - 1);
        if (x1 < x0 || y1 < y0) return;
        const w = image.width;
        for (let y = y0; y <= y1; ++y) {
          if (y > y0 && ys.a[y] === ys.a[y - 1] && ys.b[y] === ys.b[y - 1] &&
              ys.w[y] === ys.w[y - 1]) {
            pixels.copyWithin(y * w + x0, (y - 1) * w + x0, (y - 1) * w + x1 + 1);
          } else {
            mixRow(p, y, x0, x1);
          }
        }
        context.putImageData(image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      };

      return {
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
          if (!image || image.width !== box.w || image.height !== box.h) {
            image = new ImageData(box.w, box.h);
            pixels = new Uint32Array(image.data.buffer);
          }
          if (!xs || xs.from !== p.width || xs.to !== box.w) xs = Paint2d.axis(p.width, box.w);
          if (!ys || ys.from !== p.height || ys.to !== box.h) ys = Paint2d.axis(p.height, box.h);
          for (const r of rects || [[0, 0, p.width, p.height]]) mixed(p, r);
        },
      };
    },
  },
});
