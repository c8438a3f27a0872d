// The recordings' panel beside the picture, or over the page: the personal
// bests the game keeps (the module's recordings/, which recordings_store.js
// keeps in the browser's storage), each to watch, to share as a link or to
// make into a clip, and the last replay's clip; a recording opened from a
// file; a link whose fragment carries a recording played on opening; and the
// page's line, where the runs, the store and Share say what came of them.
// Every recording is verified in the page's worker before it replays, and its
// clips are made there (worker_calls.js); the replays themselves are
// replay_runner.js's, the link's codec link.js's.
// Needs: page.js ($), module_calls.js, recordings_store.js, link.js,
// worker_calls.js, replay_runner.js, screenshot.js (whose button the header's
// other one goes before) and the module (FS, its exports).
'use strict';

// Where the recordings' strip stands: beside the picture while the stage
// keeps the picture's box as large as it is without the strip, or else over
// the page while the Recordings button has it open. The keys that work its
// buttons (Tab, Enter, Space) work them and never reach the game; Escape,
// a press outside it, and a Watch or a Clip close it.
function placePanel(panel, shower) {
  const OWN_KEYS = new Set(['Tab', 'Enter', ' ']);
  let opened = false;
  const box = (width, height) => Module._web_picture_height(width, height);

  function place() {
    panel.dataset.place = 'beside';
    panel.hidden = false;
    // Beside it only where the stage and the strip share a row (a touch
    // screen's stage upright has its key pad and the strip under it).
    const s = Module.stage, at = s.getBoundingClientRect(), strip = panel.getBoundingClientRect();
    const beside = strip.left >= at.right - 1 && strip.top < at.bottom &&
                   box(s.clientWidth, s.clientHeight) >=
                   box(s.clientWidth + panel.offsetWidth, s.clientHeight);
    if (beside) opened = false;
    else panel.dataset.place = 'over';
    panel.hidden = !beside && !opened;
    // Out of sight but keeping its room: the header's rows, and so the stage's
    // height, stay as they are whichever the place.
    shower.style.visibility = beside ? 'hidden' : '';
    shower.setAttribute('aria-expanded', String(opened));
  }

  function toggle(open) {
    const hadFocus = panel.contains(document.activeElement);
    opened = open;
    place();
    if (open) $('close-recordings').focus();
    else if (hadFocus) shower.focus();
  }

  // A button's Enter and Space press it here, the same in every browser
  // whatever its own default for a document that has not the focus.
  const ownKeys = (e) => {
    if (!OWN_KEYS.has(e.key)) return;
    e.stopPropagation();
    if (e.key === 'Tab' || e.target.tagName !== 'BUTTON') return;
    e.preventDefault();
    if (!e.repeat) e.target.click();
  };
  panel.addEventListener('keydown', ownKeys);
  shower.addEventListener('keydown', ownKeys);
  window.addEventListener('keydown', (e) => {
    if (!opened || e.key !== 'Escape') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    toggle(false);
  }, true);
  document.addEventListener('pointerdown', (e) => {
    if (opened && !panel.contains(e.target) && !shower.contains(e.target)) toggle(false);
  });
  panel.addEventListener('click', (e) => {
    if (opened && e.target.closest('.watch, .clip, #close-recordings')) toggle(false);
  });
  shower.addEventListener('click', () => toggle(!opened));
  // The stage's room changes with the window, and with the bars above it;
  // the observer places the strip first as it starts. It is placed at the next
  // frame: moved within the observer's call, it would change what it observes.
  new ResizeObserver(() => requestAnimationFrame(place)).observe($('play'));
}

const Recordings = (() => {
  const LINK = RecordingsStore.fragment;
  // The largest recording a link carries. A link is an address, which Chromium
  // caps at 2 MB and Firefox at 1 MB, and a recording packs four or five times
  // (a lap's 3 KB to 700 bytes): one of 16 MB would not fit. A link that
  // inflates further is refused there, costing the reading no more than that.
  const LINK_LARGEST = Math.min(16 << 20, RecordingsStore.largest);
  let played = null;  // the recording replayed last, for its clip: {label, bytes}

  // The buttons go in the header; the bests in a strip beside the picture,
  // where the stage has room for it beside the picture's box (landscape), or
  // else over the page while the Recordings button has it open; what the runs,
  // the store and Share have to say in the page's line under the header, so
  // that a line never stands beside a button it is not about.
  const open = document.createElement('label');
  open.className = 'button';
  open.title = 'Play a recording from a file';
  open.innerHTML = 'Open a recording…<input id="open-recording" type="file" accept=".trec">';
  $('screenshot').before(open);
  const shower = document.createElement('button');
  shower.id = 'show-recordings';
  shower.type = 'button';
  shower.textContent = 'Recordings';
  shower.title = 'Your personal bests: watch, share or clip them';
  shower.accessKey = 'r';
  shower.setAttribute('aria-controls', 'recordings');
  shower.setAttribute('aria-expanded', 'false');
  shower.style.visibility = 'hidden';
  open.before(shower);
  const panel = document.createElement('aside');
  panel.id = 'recordings';
  panel.setAttribute('aria-label', 'Recordings');
  panel.innerHTML =
      '<p class="heading">Personal bests <button id="close-recordings" type="button" ' +
      'title="Close (Escape)">Close</button></p><ul id="bests"></ul>' +
      '<p id="replay-clip" hidden>The last replay, <span id="replayed"></span>: ' +
      '<button id="clip-replay" type="button" class="clip">Clip</button></p>' +
      '<p id="share-line" hidden><input id="share-link" readonly aria-label="The link"></p>';
  panel.hidden = true;
  $('play').append(panel);
  const pageLine = document.createElement('p');
  pageLine.id = 'replay-line-box';
  pageLine.hidden = true;
  pageLine.innerHTML = '<span id="replay-line" role="status"></span>';
  $('play').before(pageLine);
  placePanel(panel, shower);
  const stylesheet = document.createElement('link');
  stylesheet.rel = 'stylesheet';
  stylesheet.href = 'recordings.css';
  document.head.appendChild(stylesheet);

  function say(line, kind) {
    $('replay-line').textContent = line;
    $('replay-line').dataset.kind = kind;
    $('replay-line-box').hidden = false;
  }

  function unsay() {
    $('replay-line-box').hidden = true;
  }

  // A replay of the recording, once the worker has replayed it: the line says
  // whether it reproduces on this build (one that does not still plays, to
  // where it goes apart). One that plays can be made into a clip after.
  async function watch(label, recording) {
    const {kind, line, bytes} = await WorkerCalls.verify(label, recording);
    say(line, kind);
    if (kind === 'unusable' || !await ReplayRunner.run(label, bytes)) return false;
    say(line, kind);
    played = {label, bytes};
    $('replayed').textContent = label;
    $('replay-clip').hidden = false;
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
    if (!list.childElementCount) {
      const none = document.createElement('li');
      none.textContent = 'None yet: a race that ends with its table of times keeps one.';
      list.appendChild(none);
    }
  }

  // The link that plays the recording, shown selected and copied; the line
  // says which, and what to do where the browser would not copy it.
  async function shareLink(bytes) {
    const link = location.href.split('#')[0] + LINK + await RecordingLink.encode(bytes);
    $('share-link').value = link;
    $('share-line').hidden = false;
    $('share-link').select();
    const uncopied = () => say('The browser did not let the page copy the link: it is ' +
                               'selected in Recordings, copy it with Ctrl+C.', 'uncopied');
    if (!navigator.clipboard) uncopied();
    else navigator.clipboard.writeText(link).then(
      () => say('The link to the race was copied: paste it to share the race.', 'copied'),
      uncopied);
    return link;
  }

  // The link's recording played; false, with its line said, when it cannot be.
  async function playLink(fragment) {
    const label = 'the link';
    const {bytes, wrong} = await RecordingLink.decode(
      fragment.slice(LINK.length), LINK_LARGEST, RecordingsStore.tooLarge);
    if (wrong) return say(`${label}: ${wrong}`, 'unusable'), false;
    return watch(label, bytes);
  }

  // A new game leaves the last replay's line behind.
  $('again').addEventListener('click', unsay);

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
