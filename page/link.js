// The link's codec: a recording in a link's fragment (#replay=DATA, as
// `turtles --link` writes it) is its file as raw DEFLATE in base64url, made
// and read with the browser's compression streams.
'use strict';

const RecordingLink = (() => {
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

  // The bytes through a compression stream; null once more than most have come
  // out, where the reading stops: a small link may inflate to gigabytes. They go
  // in a slice at a time, as what came out is read: a stream inflates all it is
  // given at once, a KB to a MB at most. Written and read by hand: a response's
  // reading of a stream that fails is logged by some browsers as an error of the
  // page's, though the page answers it.
  async function through(stream, bytes, most = Infinity) {
    const SLICE = 1024;
    const writer = stream.writable.getWriter();
    (async () => {
      for (let at = 0; at < bytes.length; at += SLICE) {
        await writer.ready;
        writer.write(bytes.subarray(at, at + SLICE)).catch(() => {});
      }
      await writer.ready;
      await writer.close();
    })().catch(() => {});
    const reader = stream.readable.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        reader.cancel().catch(() => {});
        return null;
      }
      parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts.splice(0)) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  return {
    // The fragment's DATA of a recording's bytes.
    encode: async (bytes) => base64url(await through(new CompressionStream('deflate-raw'), bytes)),

    // The recording a fragment's DATA carries: {bytes}, or {wrong: what is
    // wrong with the link, as its line says it}. One larger than largest bytes
    // is not read past them: it is tooLarge (the words its line says).
    async decode(data, largest, tooLarge) {
      if (data === '') return {wrong: 'carries no recording'};
      const packed = fromBase64url(data);
      if (!packed) return {wrong: 'is damaged (its recording is not base64url)'};
      try {
        const bytes = await through(new DecompressionStream('deflate-raw'), packed, largest);
        return bytes ? {bytes} : {wrong: tooLarge};
      } catch (e) {
        return {wrong: 'is cut short or damaged (its recording does not decompress)'};
      }
    },
  };
})();
