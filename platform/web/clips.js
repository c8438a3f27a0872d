// The browser side of the page's clips (clip_host.cpp, sessions.cpp): the
// run's input is the page's stop alone, and the clip's images, as the module
// lays them out, go to the page's encoder (Module.clipMaker, page/clip_encoder.js),
// with how far the run has come.
// Needs: WebInput (input.js), and the page's encoder while a clip is made.

mergeInto(LibraryManager.library, {
  web_clip_begin__deps: ['$WebInput'],
  web_clip_begin: function (colours, count, width, height) {
    WebInput.start();
    Module.clipMaker.begin(HEAPU32.slice(colours >> 2, (colours >> 2) + count), width, height);
  },

  // 1 when the image is in the clip, 0 when the encoder could not take it.
  web_clip_image: function (x, y, w, h, pixels, colours, count, transparent, delay) {
    return Module.clipMaker.image(x, y, w, h, HEAPU8.subarray(pixels, pixels + w * h),
                                  HEAPU32.slice(colours >> 2, (colours >> 2) + count),
                                  transparent, delay) ? 1 : 0;
  },

  web_clip_progress: function (doneMs, lengthMs) {
    Module.clipMaker.progress(doneMs, lengthMs);
  },
});
