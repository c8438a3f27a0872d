// The browser side of the web host (web_host.cpp): a program's start and end
// in the page, its sleep, which an event of the page or a frame becoming due
// ends, its clock of the day and its text output. The host's other jobs have
// files of their own: the input queue (input.js), the layout (layout.js), the
// picture and its painters (picture.js, paint_2d.js, paint_webgl.js), the
// storage (storage.js), the gamepads (gamepads.js) and the clips' images
// (clips.js); the numbers they share with the C++ are host_constants.js,
// written at build time.
// The recorded program's kept recordings and its replays' lines go to the page
// as they come (Module.onRecordingsKept, Module.onReplayLine), which keeps the
// recordings in the browser's storage (page/recordings_store.js).
// Needs: the page (page/page.js) gives Module.canvas and Module.stage, the
// element the canvas is centred in, before the module starts, and takes the
// console's text through Module.onConsole.

mergeInto(LibraryManager.library, {
  web_host_start__deps: ['$WebInput', '$WebLayout', '$WebPicture'],
  web_host_start: function () {
    Module.textScreenShown = false;
    WebInput.start();
    WebLayout.listen(() => WebPicture.draw([]));
  },

  web_host_end__deps: ['$WebInput'],
  web_host_end: function (textShown) {
    WebInput.running = false;
    Module.textScreenShown = textShown !== 0;
  },

  // The program sleeps until latestMs from now at most: an event queued, or a
  // frame it waits to show becoming due, ends the sleep at once (woken by the
  // page), else it ends at its latest. An animation frame still to come then
  // ends it, or frameMs from now: the sleep was drawn out.
  web_wait__deps: ['$WebInput', '$WebPicture', '$Asyncify', '$HostConstants'],
  web_wait: function (latestMs, frameMs) {
    const woken = HostConstants.woken, atLatest = 0;
    return Asyncify.handleSleep((wakeUp) => {
      const start = performance.now();
      let timer = 0, forFrame = false;
      const finish = (how) => {
        if (WebInput.waker !== finish) return;
        WebInput.waker = WebPicture.waker = null;
        clearTimeout(timer);
        wakeUp(how | (forFrame ? woken.drawnOut : 0));
      };
      WebInput.waker = finish;
      WebPicture.waker = () => {
        if (WebPicture.wantFrame || forFrame) finish(woken.byPage);
      };
      const latest = () => {
        if (WebPicture.frameReady || frameMs <= latestMs) return finish(atLatest);
        forFrame = true;
        timer = setTimeout(() => finish(atLatest),
                           Math.max(0, start + frameMs - performance.now()));
      };
      if (WebInput.events.length > 0 || (WebPicture.wantFrame && WebPicture.frameReady)) {
        timer = setTimeout(() => finish(woken.byPage), 0);
      } else {
        timer = setTimeout(latest, Math.max(0, latestMs));
      }
    });
  },

  web_console: function (bytes, length, isError) {
    let text = '';
    for (let i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
    if (Module.onConsole) Module.onConsole(text, isError !== 0);
  },

  // The game folder's recordings/ changed: a series' recording was kept or one
  // let go, each told as it is done; or warning says why one could not be kept.
  web_recordings_kept: function (warning) {
    if (Module.onRecordingsKept) Module.onRecordingsKept(UTF8ToString(warning));
  },

  // A line about a replay, of a kind of HostConstants.replayLine, which the
  // page is told by its name.
  web_replay_line__deps: ['$HostConstants'],
  web_replay_line: function (line, kind) {
    const kinds = HostConstants.replayLine;
    const name = Object.keys(kinds).find((k) => kinds[k] === kind);
    if (Module.onReplayLine) Module.onReplayLine(UTF8ToString(line), name);
  },

  // A replay's line as it goes (its time, length and speed, or its result),
  // whether it is paused and whether it is at its end.
  web_replay_state: function (line, paused, over) {
    if (Module.onReplayState) Module.onReplayState(UTF8ToString(line), paused !== 0, over !== 0);
  },

  web_local_time: function (fields) {
    const d = new Date();
    HEAP32.set([d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(),
                d.getSeconds()], fields >> 2);
  },

  web_time_of_day_ms: function () {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
           d.getMilliseconds();
  },
});
