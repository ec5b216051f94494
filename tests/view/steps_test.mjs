// Big steps and a bounded recording: "+N ticks" is one `clock N` line that
// run replays to the same state, the recording keeps its last 10000 lines
// and says so, Cancel keeps what was recorded before, a cycle of calls
// folds in the log, and neither a server gone nor a refused scenario
// leaves an uncaught error; the inspector's canvas reads without warnings.
// usage: node steps_test.mjs GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { begin, clickGauge, finish, newPage, startView } from './harness.mjs';

const [bench, modules, fixtures, work] = process.argv.slice(2);
const timeout = 60000;
const { results, check, browser, until } = await begin(work, timeout);

// A page whose uncaught errors and console warnings are kept.
async function openPage(url) {
  const page = await newPage(browser, { width: 1280, height: 800 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => { if (['warning', 'warn', 'error'].includes(m.type()) && !/Failed to load resource/.test(m.text())) page.errors.push(m.text()); });
  await page.goto(url);
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state?.elements);
  return page;
}
const recording = (page, expect = false) => page.evaluate(async (e) =>
  (await fetch(window.gaugeView.url('/api/scenario', { expect: e ? '1' : '0' }), window.gaugeView.withToken())).text(), expect);
const lastLine = (text) => text.trim().split('\n').filter((l) => !l.startsWith('#')).pop();
// Waits for the page to draw the message of an action's answer.
const drawn = (page, answer) => until(page, (seq) => window.gaugeView.drawn.some(([s]) => s >= seq), answer.seq || 0);

try {
  const thrust = path.join(modules, 'thrustlamp.gau');
  const server = await startView([bench], [thrust, path.join(fixtures, 'slow_gauge.gau')], { seconds: 30 });
  const page = await openPage(server.url);

  // +N ticks: one line, joined by the next, replayed by run to the same state.
  await drawn(page, await page.evaluate(() => window.gaugeView.act('click 25 25')));
  const before = await page.evaluate(() => window.gaugeView.lines);
  for (const [n, want] of [['10000', 'clock 10000'], ['5', 'clock 10005']]) {
    await page.$eval('#n', (e, v) => { e.value = v; }, n);
    const tick = await page.evaluate(() => window.gaugeView.tick);
    await page.click('#tickn');
    // The tick shows first in the step's progress; the lines once it is done.
    await until(page, (t, k) => window.gaugeView.tick === t + k && !window.gaugeView.progress, tick, Number(n));
    const text = await recording(page);
    const lines = await page.evaluate(() => window.gaugeView.lines);
    check(lastLine(text) === want && lines === before + 1, `+${n} ticks records one line, ${want} (${lines - before} lines: ${lastLine(text)})`);
  }
  const saved = path.join(work, 'ticks.scn');
  fs.writeFileSync(saved, await recording(page, true));
  const run = spawnSync(bench, ['run', thrust, saved], { encoding: 'utf8', timeout: 120000 });
  check(run.status === 0, `gaugebench run replays the recording to the state the page saved it in (${run.status}: ${run.stderr.trim()})`);

  // A cycle of calls repeated, tick after tick, is one entry with a count.
  await page.$eval('#n', (e) => { e.value = '40'; });
  await page.click('#tickn');
  const folded = await page.waitForFunction(() => {
    const step = [...document.querySelectorAll('#log li.step')].find((li) => /^40 clock ticks/.test(li.querySelector('summary').textContent));
    if (!step) return false;
    const items = [...step.querySelectorAll('ul li')];
    const cycle = items.find((li) => /^×40, each time: /.test(li.textContent));
    return cycle && { items: items.length, cycle: cycle.textContent.slice(0, 120) };
  }, { timeout }).then((h) => h.jsonValue(), () => null);
  check(folded && folded.items <= 4, `a cycle of calls repeated 40 times folds into one entry (${JSON.stringify(folded)})`);

  // The recording keeps its last 10000 lines and says how many went.
  const many = (from) => Array.from({ length: 4000 }, (_, i) => `set 200 ${from + i}`).join('\n');
  for (const from of [0, 4000, 8000]) {
    const r = await page.evaluate(async (body) => {
      const a = await fetch(window.gaugeView.url('/api/play'), window.gaugeView.withToken({ method: 'POST', body }));
      return `${a.status} ${await a.text()}`;
    }, many(from));
    check(/^200 .*"ok":true/.test(r), `4000 lines play (${r.slice(0, 200)})`);
  }
  const bound = await page.waitForFunction(() => window.gaugeView.lines === 10000 && window.gaugeView.dropped > 0 &&
    !document.getElementById('dropped').hidden && document.getElementById('dropped').textContent, { timeout }).then((h) => h.jsonValue(), () => '');
  const kept = await recording(page);
  const dropped = await page.evaluate(() => window.gaugeView.dropped);
  check(/keeps its last 10000 lines/.test(bound) && kept.includes(`# the ${dropped} oldest lines were dropped`) &&
    lastLine(kept) === 'frame' && kept.includes('set 200 11999'),
  `the recording keeps its last 10000 lines and says it dropped ${dropped} (${bound})`);

  // Cancel keeps what was recorded before the step called off.
  await page.click('#modules button[data-index="1"]');
  await until(page, () => window.gaugeView.state?.name === 'slow fixture');
  await drawn(page, await page.evaluate(() => window.gaugeView.act('set 200 5')));
  const ahead = await page.evaluate(() => window.gaugeView.lines);
  await page.evaluate(() => { window.longStep = window.gaugeView.act('update 1000000'); });
  await until(page, () => /update \d+ of 1000000/.test(window.gaugeView.progress));
  await page.click('#cancel');
  const called = await page.evaluate(() => window.longStep);
  const after = await page.waitForFunction((n) => !window.gaugeView.stopped && window.gaugeView.lines === n && window.gaugeView.lines,
    { timeout }, ahead).then((h) => h.jsonValue(), () => page.evaluate(() => window.gaugeView.lines));
  const rest = await recording(page);
  check(called.cancelled && after === ahead && rest.includes('set 200 5') && !rest.includes('update 1000000'),
    `Cancel keeps the ${ahead} lines recorded before the step it called off (${after}: ${called.error})`);

  // Hovering reads the canvas, with no warning of read-backs.
  await page.click('#modules button[data-index="0"]');
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state?.name?.startsWith('TOVEKS'));
  const box = await (await page.$('#gauge')).boundingBox();
  for (let i = 0; i < 20; ++i) await page.mouse.move(box.x + 2 + i * (box.width - 4) / 20, box.y + 2 + i * (box.height - 4) / 20);
  check(await until(page, () => window.gaugeView.under), 'the pointer is read on the stage');

  // A scenario refused for its size is said in the panel.
  const big = path.join(work, 'big.scn');
  fs.writeFileSync(big, 'update\n'.repeat(12000));
  await (await page.$('#scenario-file')).uploadFile(big);
  const refused = await page.waitForFunction(() => window.gaugeView.scenario.error, { timeout }).then((h) => h.jsonValue(), () => '');
  check(/64 KiB|larger|cannot be reached|10000/.test(refused), `a refused scenario is said in the panel (${refused})`);

  // The server gone: a click and a tick are said, not thrown.
  server.proc.kill();
  await until(page, () => /lost|cannot be reached/.test(window.gaugeView.link || ''));
  await clickGauge(page, 25, 25);
  await page.click('#tick1');
  const said = await until(page, () => /cannot be reached/.test(document.getElementById('error').textContent));
  check(said, 'an action after the server went says it cannot be reached');
  check(page.errors.length === 0, `no uncaught error or warning in the console (${page.errors.slice(0, 3).join(' | ') || 'none'})`);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
