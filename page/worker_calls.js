// The page's side of its Web Worker (worker.js), started when first needed:
// a recording verified there before the page replays it, and a clip made
// there and downloaded, while the game plays on. The worker takes its jobs
// in turn, so a clip asked for while another is made waits for it; the
// page's line says how far a clip is and what it made.
// Needs: page.js ($), load.js (RUNTIME_FILES), download.js and the module
// (FS, with the game folder's run-time files); the lines go to
// WorkerCalls.say (recordings.js).
'use strict';

const WorkerCalls = (() => {
  let worker = null;
  let lastId = 0;
  const waiting = new Map();  // the jobs asked for: id -> {label, resolve, progress}
  const self = {say: null};

  // Every job asked for and not answered is answered with why.
  function lost(why) {
    for (const [id, job] of waiting) {
      job.resolve({ok: false, kind: 'unusable', line: `${job.label}: ${why}`});
      waiting.delete(id);
    }
    if (worker) worker.terminate();
    worker = null;
  }

  function started() {
    if (worker) return worker;
    worker = new Worker('worker.js');
    worker.onmessage = (e) => {
      const job = waiting.get(e.data.id);
      if (!job) return;
      if (e.data.progress) return job.progress && job.progress(...e.data.progress);
      waiting.delete(e.data.id);
      job.resolve(e.data);
    };
    worker.onerror = (e) => {
      console.warn(e.message);
      lost('cannot be replayed here: the page could not start its worker');
    };
    worker.postMessage({files: RUNTIME_FILES.map((name) =>
      [name, FS.readFile(Module.gameDir + '/' + name)])});
    return worker;
  }

  // The job done on the recording's bytes, which go to the worker and come
  // back with its answer.
  function ask(job, label, bytes, progress) {
    const own = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ?
                bytes : bytes.slice();
    return new Promise((resolve) => {
      const id = ++lastId;
      waiting.set(id, {label, resolve, progress});
      started().postMessage({id, job, label, bytes: own}, [own.buffer]);
    });
  }

  // {ok, line, kind, bytes}: whether the recording reproduces on this build,
  // said in its line (kind 'verified', 'desync' or 'unusable').
  self.verify = (label, bytes) => ask('verify', label, bytes);

  // The recording made into a clip and downloaded, named as it is (or by the
  // moment); whether it was.
  let clips = 0;  // asked for and not yet made
  self.clip = async (label, bytes) => {
    const name = `clip of ${label}`;
    if (clips++) self.say(`${name}: waits for the clip before it`, 'clip');
    const seconds = (ms) => (ms / 1000).toFixed(1);
    const made = await ask('clip', label, bytes, (done, length) =>
      self.say(`${name}: ${seconds(done)} s of ${seconds(length)} s`, 'clip'));
    --clips;
    if (!made.ok) return self.say(made.line, made.kind), false;
    const file = label.endsWith('.trec') ? label.slice(0, -5) + '.gif' :
                                           `turtles_${Download.stamp()}.gif`;
    Download.save(made.gif, file, 'image/gif');
    const size = `${Math.ceil(made.gif.length / 1024)} KB`;
    self.say(`${label}: the clip ${file} is made (${made.images} images, ${size})`, 'clip');
    return true;
  };

  return self;
})();
