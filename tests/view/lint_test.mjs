// The page's scripts as ES modules: each parses as one (node --check), and
// ESLint finds no name undefined, declared twice or assigned through an
// import, no name imported that is not exported and no import cycle. Small bad parts in lint/ show that
// each check fails what it should.
// usage: node lint_test.mjs SOURCE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { exitWith, tally } from './harness.mjs';

const [source] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const results = tally();
const check = results.check;
const eslint = new ESLint({ cwd: source, overrideConfigFile: path.join(here, 'eslint.config.mjs') });

// node's own word on a file as a module: '' when it parses.
function parses(file) {
  const run = spawnSync(process.execPath, ['--input-type=module', '--check'], { input: fs.readFileSync(file), encoding: 'utf8' });
  return run.status === 0 ? '' : (run.stderr.match(/SyntaxError: .*/) || [run.stderr.trim()])[0];
}

// The rules ESLint names for each file, with its own words.
async function lint(files) {
  const out = new Map();
  for (const r of await eslint.lintFiles(files)) out.set(r.filePath, r.messages.map((m) => [m.ruleId || 'parse', m.message]));
  return out;
}

const page = path.join(source, 'bench/view/page');
const parts = fs.readdirSync(page).filter((f) => f.endsWith('.js')).sort().map((f) => path.join(page, f));
check(parts.length > 3 && parts.some((f) => f.endsWith('/page.js')), `the page's parts are found (${parts.length})`);
for (const f of parts) {
  const why = parses(f);
  check(!why, `${path.basename(f)} parses as a module${why ? `: ${why}` : ''}`);
}
const linted = await lint(parts);
check(linted.size === parts.length, `ESLint looked at every part (${linted.size} of ${parts.length})`);
for (const [file, messages] of linted)
  check(!messages.length, `${path.basename(file)} passes ESLint${messages.length ? `: ${messages.map((m) => m.join(': ')).join('; ')}` : ''}`);

// [fixture, what fails it: 'parse' for node --check, else ESLint's rule;
// '' for one that passes, as a part the bad ones lean on]
const bad = [
  ['undefined.js', 'no-undef'],
  ['twice.js', 'no-redeclare'],
  ['assigned.js', 'no-import-assign'],
  ['cycle_one.js', 'import/no-cycle'],
  ['cycle_two.js', 'import/no-cycle'],
  ['unnamed.js', 'import/named'],
  ['broken.js', 'parse'],
  ['offer.js', ''],
];
const fixtures = bad.map(([name]) => path.join(here, 'lint', name));
const found = await lint(fixtures);
for (const [name, rule] of bad) {
  const file = path.join(here, 'lint', name);
  const rules = (found.get(file) || []).map(([r]) => r);
  const why = parses(file);
  if (!rule) {
    check(!why && !rules.length, `${name} passes (${why || rules.join(' ') || 'nothing found'})`);
    continue;
  }
  const failed = rule === 'parse' ? !!why && rules.includes('parse') : !why && rules.includes(rule);
  check(failed, `${name} fails ${rule === 'parse' ? 'node --check' : rule} (${why || rules.join(' ') || 'nothing found'})`);
}

exitWith(results);
