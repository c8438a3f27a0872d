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
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  return {
    // The fragment's DATA of a recording's bytes.
    encode: async (bytes) => base64url(await through(new CompressionStream('deflate-raw'), bytes)),

    // The recording a fragment's DATA carries: {bytes}, or {wrong: what is
    // wrong with the link, as its line says it}.
    async decode(data) {
      if (data === '') return {wrong: 'carries no recording'};
      const packed = fromBase64url(data);
      if (!packed) return {wrong: 'is damaged (its recording is not base64url)'};
      try {
        return {bytes: await through(new DecompressionStream('deflate-raw'), packed)};
      } catch (e) {
        return {wrong: 'is cut short or damaged (its recording does not decompress)'};
      }
    },
  };
})();
