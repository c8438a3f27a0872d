// The browser host's 2D-canvas painter: the changed rectangles put on a canvas
// of the picture's own size straight from the module's memory, then drawn from
// there onto the visible canvas at the whole multiple, which the browser
// scales smoothly down to the box.
// Needs: the module's memory (HEAPU8); the picture and box from picture.js.

mergeInto(LibraryManager.library, {
  $Paint2d: {
    make: function (canvas) {
      const frame = document.createElement('canvas');
      const frameContext = frame.getContext('2d');
      let context = null, image = null;
      return {
        kind: '2d',
        canvas: canvas,
        // p: the picture ({rgba, width, height}); box: WebLayout.box's; rects:
        // the changed ones, null for all.
        draw: function (p, box, rects) {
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
  },
});
