// The harness's verdict: a run fails when a check fails or when it made no
// checks at all, and passes only with checks that all passed.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const harness = fileURLToPath(new URL('./harness.mjs', import.meta.url));

// [what, the checks made, the exit wanted]
const cases = [
  ['no checks', [], 1],
  ['one check passed', [true], 0],
  ['one check failed', [false], 1],
  ['a failure among passes', [true, false, true], 1],
];

let bad = 0;
for (const [what, checks, want] of cases) {
  const script = `import { tally, exitWith } from ${JSON.stringify(harness)};
    const t = tally();
    for (const ok of ${JSON.stringify(checks)}) t.check(ok, 'a check');
    exitWith(t);`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
  const ok = run.status === want;
  if (!ok) ++bad;
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}: exit ${run.status}, wanted ${want}${ok ? '' : `\n${run.stdout}${run.stderr}`}`);
}
process.exit(bad ? 1 : 0);
