// The Coverage panel: what the page's session reached, tallied by the
// server in gaugebench coverage's words. A click on an area never clicked
// takes its gap away and raises the percentage; what the panel says is
// what the command says of the recording run on its own; a scenario
// played in the page counts too.
// usage: node coverage_test.mjs GAUGEBENCH MODULE SCENARIO WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { begin, clickGauge, finish, newPage, startView } from './harness.mjs';

const [bench, module, preview, work] = process.argv.slice(2);
const timeout = 60000;
const { results, check, browser, until } = await begin(work, timeout);

// The panel's answer once it is newer than `than` (by its summary).
const shownAfter = (page, than) => page.waitForFunction((t) => {
  const c = window.gaugeView.coverage;
  return c && !c.error && c.summary !== t && document.querySelectorAll('#coverage-gaps li').length === c.gaps.length && c;
}, { timeout }, than).then((h) => h.jsonValue(), () => null);
const percentOf = (c, kind) => c.kinds.find((k) => k.name === kind);

try {
  const server = await startView([bench], [module], { seconds: 30 });
  const page = await newPage(browser, { width: 1280, height: 900 });
  await page.goto(server.url);
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state?.areas);

  // At start: the areas are there, none clicked.
  const first = await shownAfter(page, '');
  const gap = first && first.gaps.map((g) => g.match(/^area (\d+) \(left\) never clicked$/)).find(Boolean);
  check(gap && /^[\w.]+: .*areas 0 % .*; in all \d+ %/.test(first.summary),
    `the panel says which area was never clicked and each kind's percentage (${first && first.summary})`);
  const shownWords = await page.$$eval('#coverage-gaps li', (l) => l.map((x) => x.textContent));
  check(first && shownWords.join('\n') === first.gaps.join('\n'), 'the panel lists the gaps in the command\'s words');

  // A click on that area takes its gap away and raises the percentage.
  const area = await page.evaluate((n) => window.gaugeView.state.areas.find((a) => a.index === n), Number(gap[1]));
  await clickGauge(page, area.x + Math.floor(area.width / 2), area.y + Math.floor(area.height / 2));
  const after = await shownAfter(page, first.summary);
  check(after && !after.gaps.includes(gap[0]) && percentOf(after, 'areas').reached > percentOf(first, 'areas').reached &&
    after.percent > first.percent, `a click takes "${gap[0]}" away and raises the percentage (${after && after.summary})`);
  const text = await page.$eval('#coverage-kinds li[data-kind="areas"]', (e) => e.textContent);
  check(text === `areas ${percentOf(after, 'areas').percent} % (${percentOf(after, 'areas').reached} of ${percentOf(after, 'areas').total})`,
    `the panel shows the areas' share (${text})`);

  // The recording run by gaugebench run --coverage: the command says the same.
  const recorded = await page.evaluate(async () => (await fetch(window.gaugeView.url('/api/scenario'), window.gaugeView.withToken())).text());
  const scenario = path.join(work, 'recorded.scn');
  const covered = path.join(work, 'recorded.json');
  fs.writeFileSync(scenario, recorded);
  const run = spawnSync(bench, ['run', module, scenario, '--coverage', covered], { encoding: 'utf8', timeout });
  const said = spawnSync(bench, ['coverage', module, covered], { encoding: 'utf8', timeout });
  // The crossings are where the probe of the state routines finds an icon
  // to flip, which the page's host makes at its first look and run at its
  // end: a gauge's own state may move them. Every other kind is the same.
  const json = spawnSync(bench, ['coverage', module, covered, '--json'], { encoding: 'utf8', timeout });
  const lines = said.stdout.trim().split('\n');
  const noCrossing = (gaps) => gaps.filter((g) => !/^variable \d+ never crossed /.test(g)).join('\n');
  const told = run.status === 0 && json.status === 0 ? JSON.parse(json.stdout) : null;
  const kindsBut = (kinds) => kinds.filter((k) => k.name !== 'crossings').map((k) => `${k.name} ${k.reached} of ${k.total}`).join(', ');
  const toldKinds = told && Object.entries(told.kinds).map(([name, k]) => ({ name, ...k }));
  check(told && kindsBut(toldKinds) === kindsBut(after.kinds),
    `gaugebench coverage of the recording counts what the panel counts (${told && kindsBut(toldKinds)}; ${run.stderr.trim()})`);
  check(told && noCrossing(told.gaps) === noCrossing(after.gaps) && lines.join('\n').includes(noCrossing(after.gaps).split('\n')[0]),
    `and says the same gaps (${after.gaps.join('; ')})`);

  // The module's own preview played in the page: all of it reached.
  const steps = fs.readFileSync(preview, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#'));
  const played = await page.evaluate(async (body) => {
    const r = await fetch(window.gaugeView.url('/api/play'), window.gaugeView.withToken({ method: 'POST', body }));
    return r.json();
  }, steps.join('\n'));
  const whole = await shownAfter(page, after.summary);
  check(played.ok && whole && whole.percent === 100 && whole.gaps.length === 0 && / in all 100 % \((\d+) of \1\)$/.test(whole.summary),
    `the preview played in the page reaches the rest (${whole && whole.summary}; ${played.error || ''})`);
  await page.close();
} catch (e) {
  check(false, `the test ran to its end (${e.stack})`);
}
await finish(results, browser);
