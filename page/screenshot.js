// The Screenshot button in the header: the picture the page shows (the
// module's web_screenshot: the program's last presented picture, composed
// whole) downloaded as a PNG that the browser's encoder writes (a canvas's
// toBlob): the 640x480 picture, or the field's 320x200 and the text screen's
// 640x400 with a pHYs chunk that gives their pixels' 4:3 shape.
// Needs: download.js, png_chunks.js, the page ($) and the module.
'use strict';

const Screenshot = (() => {
  // Named as the window names its screenshots (the module's rule).
  const name = () => ModuleCalls.text(Module._web_screenshot_name());

  // The PNG's parts, or null before any picture.
  async function png() {
    const at = Module._web_screenshot();
    if (!at) return null;
    const f = Module.constants.still, fields = Module.HEAP32.subarray(at >> 2);
    const width = fields[f.width], height = fields[f.height], pixels = fields[f.pixels];
    const rgba = new Uint8ClampedArray(Module.HEAPU8.slice(pixels, pixels + width * height * 4));
    const across = fields[f.across], down = fields[f.down];
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const made = new Uint8Array(await blob.arrayBuffer());
    return across === down ? [made] : PngChunks.withPhys(made, across, down);
  }

  const shoot = document.createElement('button');
  shoot.id = 'screenshot';
  shoot.type = 'button';
  shoot.title = 'Download the picture as a PNG';
  shoot.textContent = 'Screenshot';
  $('status').before(shoot);
  shoot.addEventListener('click', async (e) => {
    e.target.blur();
    const parts = await png();
    if (parts) Download.save(parts, name(), 'image/png');
  });

  return {png};
})();
