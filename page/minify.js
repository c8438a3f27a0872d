// A script of the site made smaller for the first visit's download, by terser
// (installed from package-lock.json by scripts/deps.sh, as omggif is):
//
//   node minify.js IN OUT [--module]
//
// A page script keeps its top-level names, which the site's scripts share as
// globals. The module's script (--module, Emscripten's programs.js) shortens
// its own top-level names too, but for those the page reaches: Module and FS,
// and the host's _web_ functions, which the build's check of the scripts'
// calls (check_calls.py) reads in it. Properties keep their names in both, and
// the module's Module["_NAME"]= stay written so, for the same check: the page
// and the module share Module's properties. No source map is written.
'use strict';

const fs = require('fs');
const path = require('path');
const {minify} = require(path.join(__dirname, 'node_modules', 'terser'));

async function main([input, output, ...flags]) {
  if (!input || !output || flags.some((f) => f !== '--module')) {
    console.error('usage: node minify.js IN OUT [--module]');
    return 2;
  }
  const module = flags.includes('--module');
  const code = fs.readFileSync(input, 'utf8');
  const kept = ['Module', 'FS', ...new Set(code.match(/\b_web_\w+/g))];
  const result = await minify(code, {
    ecma: 2020,
    toplevel: module,
    compress: {passes: 2, properties: !module, keep_fnames: module && /^_web_/},
    mangle: module ? {reserved: kept} : true,
    format: {comments: false},
  });
  fs.writeFileSync(output, result.code);
  return 0;
}

main(process.argv.slice(2)).then((code) => { process.exitCode = code; }, (error) => {
  console.error(`minify.js: ${process.argv[2]}: ${error.message || error}`);
  process.exitCode = 1;
});
