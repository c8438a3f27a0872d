// The page's Web Worker (started by worker_calls.js when first needed): a
// module of its own (worker_programs.js: the recorded programs, with no page)
// replays the recordings it is handed at full speed, beside the game the page
// runs, to verify them or to make them into clips (the encoder,
// clip_encoder.js and omggif.js, fetched for the first clip), one job after
// another as they came. The first message holds the game folder's run-time
// files; each later one a job: {id, job: 'verify' or 'clip', label, bytes},
// the recording's bytes transferred. Its answers: {id, progress: [done ms,
// length ms]} as it goes, then {id, ok, line, kind, bytes, gif, images}: the
// recording's bytes transferred back, and a clip's GIF and its count of images.
'use strict';

const GAME = '/game';  // the game folder, with the page's run-time files
const FOLDER = '/replay';  // where a recording replays: the module lays it out
const OPENED = '/tmp/opened.trec';  // where the recording is put for the module
var Module = {};
let jobs = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
importScripts('worker_programs.js');

// The clips' encoder, the first time a clip is asked for: whether it came.
let encoder = false;
function encoderFetched() {
  try {
    encoder = encoder || (importScripts('omggif.js', 'clip_encoder.js'), true);
  } catch (error) {
    console.warn(error);
  }
  return encoder;
}

function keepFiles(list) {
  FS.mkdir(GAME);
  FS.chdir(GAME);
  for (const [name, data] of list) FS.writeFile(name, data);
}

function doJob({id, job, label, bytes}) {
  const answer = {id, ok: false, line: '', kind: ''};
  Module.job = {
    line: (line, kind) => Object.assign(answer, {line, kind}),
    progress: (done, length) => postMessage({id, progress: [done, length]}),
    clip: null,
  };
  if (job === 'clip' && !encoderFetched()) {
    Object.assign(answer, {line: `${label}: no clip is made: the page could not fetch its ` +
                                 'GIF encoder', kind: 'unusable'});
  } else {
    if (job === 'clip') Module.job.clip = ClipEncoder();
    FS.writeFile(OPENED, bytes);
    answer.ok = Module.ccall(job === 'clip' ? 'web_clip' : 'web_verify', 'number',
                             ['string', 'string', 'string'], [label, OPENED, FOLDER]) === 1;
    FS.unlink(OPENED);
  }
  const moved = [bytes.buffer];
  if (answer.ok && Module.job.clip) {
    answer.gif = Module.job.clip.bytes();
    answer.images = Module.job.clip.images;
    moved.push(answer.gif.buffer);
  }
  Module.job = null;
  postMessage({...answer, bytes}, moved);
}

// Each message is taken in turn, once the module runs. A job the module
// failed in is answered with why.
onmessage = (e) => {
  const message = e.data;
  jobs = jobs.then(() => (Array.isArray(message.files) ? keepFiles(message.files) : doJob(message)))
    .catch((error) => {
      console.warn(error);
      if (message.id) {
        postMessage({id: message.id, ok: false, kind: 'unusable',
                     line: `${message.label}: cannot be replayed here: ${error}`});
      }
    });
};
