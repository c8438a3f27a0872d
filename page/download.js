// A file the page makes, handed to the player as a download, and the moment's
// stamp that names one the page has no name for.
'use strict';

const Download = {
  // The bytes (or parts of them, in order) downloaded as name.
  save(parts, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([].concat(parts), {type}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  },

  // The local date and time, as 2024-05-01_171502.
  stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}_` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  },
};
