// The recordings' panel under the canvas: the personal bests the game keeps
// (the module's recordings/, which the host keeps in the browser's storage),
// each to watch or to share as a link; a recording opened from a file; a link
// whose fragment carries a recording (#replay=DATA: the file as raw DEFLATE in
// base64url, as `turtles --link` writes it) played on opening; and the
// Screenshot button, which downloads the picture as a PNG. A replay runs in
// the module's replayer, which checks every picture against the recording's
// digest and says in one line where it went apart; a file or link that cannot
// be played is answered with one line naming it and what is wrong. A best, or
// the recording replayed last, can be made into a clip: the module replays it
// at full speed into the images of an animated GIF, which the page's encoder
// (clip.js and omggif.js, fetched for the first clip) writes and the page
// downloads.
// Needs: page.js (start, afterStop, ended, show, loadScript, $),
// recordings_store.js (RecordingsStore, ModuleCalls) and the module (FS, its
// exports).
'use strict';

const Recordings = (() => {
  const LINK = RecordingsStore.fragment;
  let played = null;  // the recording replayed last, for its clip: {label, bytes}
  let encoder = null;  // the clips' encoder's scripts, once asked for
  const OPENED = '/tmp/opened.trec';  // where a recording to play is put for the module
  const FOLDER = '/replay';  // where it plays: the game folder's files, its own param.dat

  // The buttons go in the header; the bests and the lines in a strip under the
  // canvas, shown while it has something to show, low enough that the picture
  // keeps its size on a screen with room below it.
  const open = document.createElement('label');
  open.className = 'button';
  open.title = 'Play a recording from a file';
  open.innerHTML = 'Open a recording…<input id="open-recording" type="file" accept=".trec">';
  const shoot = document.createElement('button');
  shoot.id = 'screenshot';
  shoot.type = 'button';
  shoot.title = 'Download the picture as a PNG';
  shoot.textContent = 'Screenshot';
  $('status').before(open, shoot);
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

  function bests() {
    return ModuleCalls.text(Module._web_bests()).split('\n').filter((l) => l).map((line) => {
      const [track, laps, cls, cs, seconds, file] = line.split('\t');
      return {track: +track, laps: +laps, processorClass: +cls, cs: +cs, seconds, file};
    });
  }

  function showBests() {
    const list = $('bests');
    list.textContent = '';
    const all = bests();
    for (const b of all) {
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
      item.append(what, ' ', button('watch', 'Watch', 'Replay the race here', play), ' ',
                  button('share', 'Share', 'A link that plays the race',
                         (name, bytes) => shareLink(bytes)), ' ',
                  button('clip', 'Clip', 'Download the race as an animated GIF', clip));
      list.appendChild(item);
    }
    showPanel();
  }

  // Plays the bytes of a recording named label in place of the running
  // program; true when it can be played (else its line is said).
  function play(label, bytes) {
    FS.writeFile(OPENED, bytes);
    if (!ModuleCalls.withTexts(Module._web_check_recording, [label, OPENED])) {
      return false;
    }
    unsay();
    played = {label, bytes};
    $('clip-replay').hidden = false;
    start(async () => {
      text = '';
      show(true);
      const name = 'replay of ' + label;
      $('status').textContent = name;
      delete $('status').dataset.exitCode;
      FS.writeFile(OPENED, bytes);  // another replay may have been opened meanwhile
      const code = await Module.ccall('web_replay', 'number', ['string', 'string', 'string'],
                                      [label, OPENED, FOLDER], {async: true});
      if (wanted) return afterStop();
      ended(name, code);
    });
    return true;
  }

  // The recording named label made into a clip, in place of the running
  // program, and downloaded; false when it cannot be (its line is said).
  async function clip(label, bytes) {
    FS.writeFile(OPENED, bytes);
    if (!ModuleCalls.withTexts(Module._web_check_recording, [label, OPENED])) return false;
    encoder = encoder || loadScript('omggif.js').then((ok) => ok && loadScript('clip.js'));
    if (!await encoder) {
      encoder = null;
      say(`${label}: no clip is made: the page could not fetch its GIF encoder`, 'unusable');
      return false;
    }
    unsay();
    start(async () => {
      text = '';
      show(true);
      const name = 'clip of ' + label;
      const status = $('status');
      status.textContent = name;
      delete status.dataset.exitCode;
      FS.writeFile(OPENED, bytes);  // another recording may have been opened meanwhile
      const seconds = (ms) => (ms / 1000).toFixed(1);
      const gif = ClipEncoder((done, length) => {
        status.textContent = `${name}: ${seconds(done)} s of ${seconds(length)} s`;
      });
      Module.clipMaker = gif;
      const code = await Module.ccall('web_clip', 'number', ['string', 'string', 'string'],
                                      [label, OPENED, FOLDER], {async: true});
      Module.clipMaker = null;
      if (wanted) return afterStop();
      if (code < 0) return ended(name, code, 'No clip was made.');
      const file = label.endsWith('.trec') ? label.slice(0, -5) + '.gif' : `turtles_${stamp()}.gif`;
      const made = gif.bytes();
      download(made, file, 'image/gif');
      const size = `${Math.ceil(made.length / 1024)} KB`;
      say(`${label}: the clip ${file} is made (${gif.images} images, ${size})`, 'clip');
      ended(name, code, `The clip ${file} was downloaded.`);
    });
    return true;
  }

  function base64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(data) {
    if (!/^[A-Za-z0-9_-]*$/.test(data) || data.length % 4 === 1) return null;
    const binary = atob(data.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  // The bytes through a compression stream. Written and read by hand: a
  // response's reading of a stream that fails is logged by some browsers as an
  // error of the page's, though the page answers it.
  async function through(stream, bytes) {
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const reader = stream.readable.getReader();
    const parts = [];
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      parts.push(value);
    }
    return joined(parts);
  }

  function joined(parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  async function shareLink(bytes) {
    const data = base64url(await through(new CompressionStream('deflate-raw'), bytes));
    const link = location.href.split('#')[0] + LINK + data;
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
    const data = fragment.slice(LINK.length);
    if (data === '') return say(`${label}: carries no recording`, 'unusable'), false;
    const packed = fromBase64url(data);
    if (!packed) return say(`${label}: is damaged (its recording is not base64url)`, 'unusable'), false;
    let bytes;
    try {
      bytes = await through(new DecompressionStream('deflate-raw'), packed);
    } catch (e) {
      return say(`${label}: is cut short or damaged (its recording does not decompress)`,
                 'unusable'), false;
    }
    return play(label, bytes);
  }

  // The PNG of the picture as the program shows it: the 640x480 picture, or
  // the field's 320x200 and the text screen's 640x400 with a pHYs chunk that
  // gives their pixels' 4:3 shape.
  async function screenshot() {
    const at = Module._web_composed();
    if (!at) return null;
    const size = new Int32Array(Module.HEAPU8.buffer, at, 2);
    const width = size[0], height = size[1];
    const rgba = new Uint8ClampedArray(Module.HEAPU8.slice(at + 8, at + 8 + width * height * 4));
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const png = new Uint8Array(await blob.arrayBuffer());
    const across = Module._web_pixels_per_unit(width, height, 0);
    const down = Module._web_pixels_per_unit(width, height, 1);
    return across === down ? png : withPhys(png, across, down);
  }

  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  // A pHYs chunk (pixels a unit across and down, no unit) put after IHDR,
  // where PNG wants it, in place of any the browser wrote.
  function withPhys(png, across, down) {
    const chunk = new Uint8Array(21);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, 9);
    chunk.set([0x70, 0x48, 0x59, 0x73], 4);  // pHYs
    view.setUint32(8, across);
    view.setUint32(12, down);
    chunk[16] = 0;
    let crc = 0xffffffff;
    for (let i = 4; i < 17; ++i) crc = crcTable[(crc ^ chunk[i]) & 0xff] ^ (crc >>> 8);
    view.setUint32(17, (crc ^ 0xffffffff) >>> 0);
    const parts = [png.subarray(0, 33), chunk];  // the signature and IHDR
    for (let at = 33; at < png.length;) {
      const length = new DataView(png.buffer, png.byteOffset + at).getUint32(0);
      const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
      if (type !== 'pHYs') parts.push(png.subarray(at, at + 12 + length));
      at += 12 + length;
    }
    return joined(parts);
  }

  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}_` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  function download(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], {type}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  $('screenshot').addEventListener('click', async (e) => {
    e.target.blur();
    const png = await screenshot();
    if (png) download(png, ModuleCalls.text(Module._web_screenshot_name()), 'image/png');
  });

  $('clip-replay').addEventListener('click', (e) => {
    e.target.blur();
    if (played) clip(played.label, played.bytes);
  });

  $('open-recording').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    e.target.blur();
    if (!file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return say(`${file.name}: cannot be read`, 'unusable');
    }
    play(file.name, bytes);
  });

  RecordingsStore.onChange = showBests;
  RecordingsStore.onProblem = (line) => say(line, 'storage');
  Module.onReplayLine = say;
  if (RecordingsStore.problem) say(RecordingsStore.problem, 'storage');
  showBests();
  RecordingsStore.opened.then(showBests);

  return {playLink, shareLink, screenshot, showBests, clip};
})();
