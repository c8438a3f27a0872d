// A script or a style sheet of the site made smaller for the first visit's
// download, a script by terser and a style sheet by clean-css (both installed
// from package-lock.json by scripts/deps.sh, as omggif is):
//
//   node minify.js IN OUT [--module SCRIPT...]
//
// A style sheet (IN ending in .css) loses its comments and spaces, and only
// what means the same is written shorter (clean-css's level 1: no rule is
// moved or merged, so the cascade stays as written).
//
// A page script keeps its top-level names, which the site's scripts share as
// globals. The module's script (--module, Emscripten's programs.js) shortens
// its own top-level names too, which are globals as well, but for those the
// page reaches: Module and FS, and the host's _web_ functions, which the
// build's check of the scripts' calls (check_calls.py) reads in it. Nor does
// it take a global name of the scripts run beside it (SCRIPT...): one declared
// in both would stop the script that comes second. Properties keep their names
// in both, and the module's Module["_NAME"]= stay written so, for the same
// check: the page and the module share Module's properties. A global name of
// the module's own that a script beside it declares as well is refused. No
// source map is written.
'use strict';

const fs = require('fs');
const path = require('path');
const modules = path.join(__dirname, 'node_modules');
const {minify} = require(path.join(modules, 'terser'));
const CleanCSS = require(path.join(modules, 'clean-css'));
const acorn = require(path.join(modules, 'acorn'));  // terser's own parser

// The names a declaration's pattern binds.
function bound(pattern) {
  switch (pattern.type) {
    case 'Identifier': return [pattern.name];
    case 'ObjectPattern': return pattern.properties.flatMap((p) => bound(p.value || p.argument));
    case 'ArrayPattern': return pattern.elements.filter(Boolean).flatMap(bound);
    case 'RestElement': return bound(pattern.argument);
    case 'AssignmentPattern': return bound(pattern.left);
    default: return [];
  }
}

// The names a script declares at its top level.
function globalsOf(script) {
  let body;
  try {
    body = acorn.parse(fs.readFileSync(script, 'utf8'), {ecmaVersion: 'latest'}).body;
  } catch (error) {
    throw new Error(`${script}: ${error.message}`);
  }
  return body.flatMap((statement) => statement.id ? [statement.id.name] :  // function, class
    (statement.declarations || []).flatMap((d) => bound(d.id)));
}

async function main([input, output, flag, ...beside]) {
  if (!input || !output || (flag && flag !== '--module')) {
    console.error('usage: node minify.js IN OUT [--module SCRIPT...]');
    return 2;
  }
  const module = flag === '--module';
  const code = fs.readFileSync(input, 'utf8');
  if (input.endsWith('.css')) return write(output, styles(code));
  const kept = new Set(['Module', 'FS', ...(code.match(/\b_web_\w+/g) || [])]);
  // A name both declare would be the one that came second: the module's own
  // function run() would answer a script's run(). Module alone is shared.
  const own = module ? new Set(globalsOf(input)) : new Set();
  for (const script of beside) {
    for (const name of globalsOf(script)) {
      if (own.has(name) && name !== 'Module') {
        throw new Error(`${name} is declared by both the module and ${script}`);
      }
      kept.add(name);
    }
  }
  const result = await minify(code, {
    ecma: 2020,
    toplevel: module,
    compress: {passes: 2, properties: !module, keep_fnames: module && /^_web_/},
    mangle: module ? {reserved: [...kept]} : true,
    format: {comments: false},
  });
  return write(output, result.code);
}

function styles(code) {
  const result = new CleanCSS({level: 1}).minify(code);
  if (result.errors.length || result.warnings.length)
    throw new Error([...result.errors, ...result.warnings].join('; '));
  return result.styles;
}

function write(output, code) {
  fs.mkdirSync(path.dirname(output), {recursive: true});
  fs.writeFileSync(output, code);
  return 0;
}

main(process.argv.slice(2)).then((code) => { process.exitCode = code; }, (error) => {
  console.error(`minify.js: ${process.argv[2]}: ${error.message || error}`);
  process.exitCode = 1;
});
