// Chunks put into a PNG the browser's encoder wrote: a pHYs chunk, which gives
// the shape of the picture's pixels, after IHDR, where PNG wants it, in place
// of any the browser wrote.
'use strict';

const PngChunks = (() => {
  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  // A chunk of type (four letters) around its data, with its length and CRC.
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    out.set(Array.from(type, (c) => c.charCodeAt(0)), 4);
    out.set(data, 8);
    let crc = 0xffffffff;
    for (let i = 4; i < 8 + data.length; ++i) crc = crcTable[(crc ^ out[i]) & 0xff] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
    return out;
  }

  // The PNG with pixels a unit across and down (no unit) in its pHYs chunk:
  // its parts, in order.
  function withPhys(png, across, down) {
    const data = new Uint8Array(9);
    const view = new DataView(data.buffer);
    view.setUint32(0, across);
    view.setUint32(4, down);
    const parts = [png.subarray(0, 33), chunk('pHYs', data)];  // the signature and IHDR
    for (let at = 33; at < png.length;) {
      const length = new DataView(png.buffer, png.byteOffset + at).getUint32(0);
      const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
      if (type !== 'pHYs') parts.push(png.subarray(at, at + 12 + length));
      at += 12 + length;
    }
    return parts;
  }

  return {withPhys};
})();
