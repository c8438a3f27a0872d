// Calls of the module made while a program runs, which Module.ccall is not
// for: it would take the running program's end as its own.
// Needs: the module (HEAPU8, malloc and free).
'use strict';

const ModuleCalls = {
  // A C string of the module's memory.
  text: (at) => {
    let end = at;
    while (Module.HEAPU8[end]) ++end;
    return new TextDecoder().decode(Module.HEAPU8.subarray(at, end));
  },
  // The function of the module called with texts: its answer.
  withTexts: (fn, texts) => {
    const at = texts.map((t) => {
      const bytes = new TextEncoder().encode(t);
      const p = Module._malloc(bytes.length + 1);
      Module.HEAPU8.set(bytes, p);
      Module.HEAPU8[p + bytes.length] = 0;
      return p;
    });
    try {
      return fn(...at);
    } finally {
      at.forEach((p) => Module._free(p));
    }
  },
};
