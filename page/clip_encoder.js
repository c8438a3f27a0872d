// The page's clip encoder, in its Web Worker (worker.js): the images the
// worker's module lays out for a clip (the desktop's very images: the first
// whole, each later one the rectangle that changed, in 20 ms steps) written as
// an animated GIF by omggif's GifWriter (omggif.js, from the npm registry),
// into a buffer that grows as it needs.
// Needs: omggif.js before it.
'use strict';

const ClipEncoder = () => {
  let buffer = new Uint8Array(1 << 20);
  let writer = null;
  let images = 0;

  // Room for one more image of that many pixels: its LZW codes are at most 12
  // bits a pixel, in blocks of 255 bytes, after its own table and headers.
  function room(pixels) {
    const at = writer ? writer.getOutputBufferPosition() : 0;
    const need = at + Math.ceil(pixels * 1.5 * 256 / 255) + 2048;
    if (need <= buffer.length) return;
    const bigger = new Uint8Array(Math.max(need, buffer.length * 2));
    bigger.set(buffer.subarray(0, at));
    buffer = bigger;
    if (writer) writer.setOutputBuffer(buffer);
  }

  return {
    begin(colours, width, height) {
      room(0);
      writer = new GifWriter(buffer, width, height, {palette: Array.from(colours), loop: 0});
    },
    image(x, y, w, h, pixels, colours, transparent, delay) {
      room(w * h);
      const opts = {delay, disposal: 1};
      if (colours.length > 0) opts.palette = Array.from(colours);
      if (transparent >= 0) opts.transparent = transparent;
      try {
        writer.addFrame(x, y, w, h, pixels, opts);
      } catch (e) {
        console.warn(e);
        return false;
      }
      ++images;
      return true;
    },
    // The clip, once the module has given its every image.
    bytes() {
      room(0);
      return buffer.slice(0, writer.end());
    },
    get images() { return images; },
  };
};
