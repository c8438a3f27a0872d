// Fetching the files the page loads itself (the module and the run-time
// files), each checked against the size and SHA-256 its build names, with the
// bytes counted as they come. A file the network fails is tried again after a
// short pause; one that comes whole but is not the build's is asked for once
// more past the browser's HTTP cache. What still fails is told apart: missing
// on the server, damaged (or of another build), or unreachable.
'use strict';

class LoadFailure extends Error {
  // kind: 'missing', 'damaged' or 'unreachable'; why: for unreachable, what happened.
  constructor(name, kind, why = '') {
    super(kind === 'missing' ? `${name} is missing on the server.` :
          kind === 'damaged' ? `${name} is damaged, or of another build.` :
          `${name} could not be fetched: ${why}.`);
    this.file = name;
    this.kind = kind;
    this.stalled = why === LOAD_RULES.silent;
  }
}

const LOAD_RULES = {
  stallMs: 6000,             // no byte for this long: the server is taken as not answering
  pausesMs: [250, 750, 1500],  // before each new try of a file the network failed
  silent: 'the server did not answer',
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function hexOf(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One fetch of the file: its bytes, with onBytes(n) told the count so far.
async function fetchOnce(name, cache, onBytes) {
  const abort = new AbortController();
  let timer = 0;
  const watch = () => {
    clearTimeout(timer);
    timer = setTimeout(() => abort.abort(), LOAD_RULES.stallMs);
  };
  const failed = (why) => new LoadFailure(name, 'unreachable',
                                          abort.signal.aborted ? LOAD_RULES.silent : why);
  watch();
  try {
    let response;
    try {
      response = await fetch(name, {cache, signal: abort.signal});
    } catch (e) {
      throw failed('the server cannot be reached');
    }
    if (response.status === 404 || response.status === 410) throw new LoadFailure(name, 'missing');
    if (!response.ok) throw failed(`the server answered ${response.status}`);
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      watch();
      let part;
      try {
        part = await reader.read();
      } catch (e) {
        throw failed('the transfer broke off');
      }
      if (part.done) break;
      chunks.push(part.value);
      size += part.value.length;
      onBytes(size);
    }
    // Some browsers end a body cut off by the server as if it were whole.
    const announced = Number(response.headers.get('Content-Length'));
    if (!response.headers.get('Content-Encoding') && size < announced) {
      throw failed('the transfer broke off');
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  } finally {
    clearTimeout(timer);
  }
}

// Whether bytes are the file the build names: by its SHA-256 where the page has
// the digest (a secure context), else by its size.
async function isTheBuilds(bytes, [size, sum]) {
  if (bytes.length !== size) return false;
  if (!(self.crypto && crypto.subtle)) return true;
  return hexOf(await crypto.subtle.digest('SHA-256', bytes)) === sum;
}

// The file's bytes, or a LoadFailure. expected: [size, sha256], or undefined
// for a file the build does not name (which then is missing).
async function fetchFile(name, expected, onBytes = () => {}) {
  if (!expected) throw new LoadFailure(name, 'missing');
  let cache = 'default';
  for (let tries = 0; ; ++tries) {
    try {
      const bytes = await fetchOnce(name, cache, onBytes);
      if (await isTheBuilds(bytes, expected)) return bytes;
      if (cache === 'reload') throw new LoadFailure(name, 'damaged');
      cache = 'reload';
    } catch (e) {
      if (!(e instanceof LoadFailure) || e.kind !== 'unreachable' || e.stalled ||
          tries >= LOAD_RULES.pausesMs.length) throw e;
      await pause(LOAD_RULES.pausesMs[tries]);
    }
  }
}
