// The recordings' panel under the canvas: the personal bests the game keeps
// (the module's recordings/, which recordings_store.js keeps in the browser's
// storage), each to watch, to share as a link or to make into a clip; a
// recording opened from a file; a link whose fragment carries a recording
// played on opening; and the lines the runs and the store leave. Every
// recording is verified in the page's worker before it replays, and its clips
// are made there (worker_calls.js); the replays themselves are
// replay_runner.js's, the link's codec link.js's.
// Needs: page.js ($), module_calls.js, recordings_store.js, link.js,
// worker_calls.js, replay_runner.js, screenshot.js (whose button the header's other one goes
// before) and the module (FS, its exports).
'use strict';

const Recordings = (() => {
  const LINK = RecordingsStore.fragment;
  let played = null;  // the recording replayed last, for its clip: {label, bytes}

  // The button goes in the header; the bests and the lines in a strip under the
  // canvas, shown while it has something to show, low enough that the picture
  // keeps its size on a screen with room below it.
  const open = document.createElement('label');
  open.className = 'button';
  open.title = 'Play a recording from a file';
  open.innerHTML = 'Open a recording…<input id="open-recording" type="file" accept=".trec">';
  $('screenshot').before(open);
  const panel = document.createElement('aside');
  panel.id = 'recordings';
  panel.innerHTML =
      '<span class="heading">Personal bests:</span><ul id="bests"></ul>' +
      '<p id="replay-line-box" hidden><span id="replay-line" role="status"></span> ' +
      '<button id="clip-replay" type="button" class="clip" hidden>Clip</button></p>' +
      '<p id="share-line" hidden><input id="share-link" readonly></p>';
  panel.hidden = true;
  $('play').after(panel);
  // The bests alone show only where they leave the picture its size; a replay's
  // line or a link shows whatever the room.
  const showPanel = () => {
    const lines = !$('replay-line-box').hidden || !$('share-line').hidden;
    if (!lines && $('bests').childElementCount === 0) return void (panel.hidden = true);
    panel.hidden = false;
    if (lines) return;
    const s = Module.stage;
    const box = (height) => Module._web_picture_height(s.clientWidth, height);
    panel.hidden = box(s.clientHeight) < box(s.clientHeight + panel.offsetHeight);
  };
  window.addEventListener('resize', showPanel);
  const stylesheet = document.createElement('link');
  stylesheet.rel = 'stylesheet';
  stylesheet.href = 'recordings.css';
  document.head.appendChild(stylesheet);

  function say(line, kind) {
    $('replay-line').textContent = line;
    $('replay-line').dataset.kind = kind;
    $('replay-line-box').hidden = false;
    showPanel();
  }

  function unsay() {
    $('replay-line-box').hidden = true;
    showPanel();
  }

  // A replay of the recording, once it is verified; one that plays can be
  // made into a clip after. The line says whether it reproduces on this build.
  async function watch(label, recording) {
    const {kind, line, bytes} = await WorkerCalls.verify(label, recording);
    say(line, kind);
    $('clip-replay').hidden = true;
    if (kind !== 'verified' || !await ReplayRunner.run(label, bytes)) return false;
    say(line, kind);
    played = {label, bytes};
    $('clip-replay').hidden = false;
    return true;
  }

  const clip = (label, bytes) => WorkerCalls.clip(label, bytes);

  function bests() {
    return ModuleCalls.text(Module._web_bests()).split('\n').filter((l) => l).map((line) => {
      const [track, laps, cls, cs, seconds, file] = line.split('\t');
      return {track: +track, laps: +laps, processorClass: +cls, cs: +cs, seconds, file};
    });
  }

  function showBests() {
    const list = $('bests');
    list.textContent = '';
    for (const b of bests()) {
      const item = document.createElement('li');
      item.dataset.file = b.file;
      const what = document.createElement('span');
      what.textContent = `Track ${b.track}, ${b.laps} ${b.laps === 1 ? 'lap' : 'laps'}, ` +
                         `class ${b.processorClass}: ${b.seconds}`;
      // A button that acts on the best's recording: act(its name, its bytes).
      const button = (className, label, title, act) => {
        const e = document.createElement('button');
        e.type = 'button';
        e.className = className;
        e.textContent = label;
        e.title = title;
        e.addEventListener('click', () => {
          e.blur();
          act(b.file, FS.readFile(RecordingsStore.dir + '/' + b.file));
        });
        return e;
      };
      item.append(what, ' ', button('watch', 'Watch', 'Replay the race here', watch), ' ',
                  button('share', 'Share', 'A link that plays the race',
                         (name, bytes) => shareLink(bytes)), ' ',
                  button('clip', 'Clip', 'Download the race as an animated GIF', clip));
      list.appendChild(item);
    }
    showPanel();
  }

  // The link that plays the recording, shown selected and copied.
  async function shareLink(bytes) {
    const link = location.href.split('#')[0] + LINK + await RecordingLink.encode(bytes);
    $('share-link').value = link;
    $('share-line').hidden = false;
    showPanel();
    $('share-link').select();
    if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
    return link;
  }

  // The link's recording played; false, with its line said, when it cannot be.
  async function playLink(fragment) {
    const label = 'the link';
    const {bytes, wrong} = await RecordingLink.decode(
      fragment.slice(LINK.length), RecordingsStore.largest, RecordingsStore.tooLarge);
    if (wrong) return say(`${label}: ${wrong}`, 'unusable'), false;
    return watch(label, bytes);
  }

  $('clip-replay').addEventListener('click', (e) => {
    e.target.blur();
    if (played) clip(played.label, played.bytes.slice());
  });

  $('open-recording').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    e.target.blur();
    if (!file) return;
    // Its size first: a file far larger than a recording is not read.
    if (file.size > RecordingsStore.largest) {
      return say(`${file.name}: ${RecordingsStore.tooLarge}`, 'unusable');
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return say(`${file.name}: cannot be read`, 'unusable');
    }
    watch(file.name, bytes);
  });

  ReplayRunner.say = say;
  WorkerCalls.say = say;
  ReplayRunner.unsay = unsay;
  RecordingsStore.onChange = showBests;
  RecordingsStore.onProblem = (line) => say(line, 'storage');
  Module.onReplayLine = say;
  // A link pasted into the tab that shows the page plays as it would on opening.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(LINK)) playLink(location.hash);
  });
  if (RecordingsStore.problem) say(RecordingsStore.problem, 'storage');
  showBests();
  RecordingsStore.opened.then(showBests);

  return {playLink, shareLink};
})();
