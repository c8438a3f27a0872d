// The worker module's side of its jobs (worker_jobs.cpp, worker_host.cpp), in
// the page's Web Worker: the lines, how far a run is, and a clip's images, as
// the module lays them out, for the worker's encoder (page/clip_encoder.js).
// Each goes to the job under way, Module.job, which page/worker.js sets:
// line(text, kind's name), progress(doneMs, lengthMs), and clip, the encoder.
// Needs: host_constants.js.

mergeInto(LibraryManager.library, {
  web_worker_line__deps: ['$HostConstants'],
  web_worker_line: function (line, kind) {
    const kinds = HostConstants.replayLine;
    Module.job.line(UTF8ToString(line), Object.keys(kinds).find((k) => kinds[k] === kind));
  },

  web_worker_progress: function (doneMs, lengthMs) {
    Module.job.progress(doneMs, lengthMs);
  },

  web_worker_clip_begin: function (colours, count, width, height) {
    Module.job.clip.begin(HEAPU32.slice(colours >> 2, (colours >> 2) + count), width, height);
  },

  // 1 when the image is in the clip, 0 when the encoder could not take it.
  web_worker_clip_image: function (x, y, w, h, pixels, colours, count, transparent, delay) {
    return Module.job.clip.image(x, y, w, h, HEAPU8.subarray(pixels, pixels + w * h),
                                 HEAPU32.slice(colours >> 2, (colours >> 2) + count),
                                 transparent, delay) ? 1 : 0;
  },
});
