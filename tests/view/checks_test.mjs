// The Checks panel: gaugebench check run by the server on the module shown,
// at start and after each reload, with each check's verdict as the command
// gives it, each finding's ID, words and explanation, and a click on a
// click-area or placement finding outlining what it names.
// usage: node checks_test.mjs GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { begin, finish, newPage, startView } from './harness.mjs';

const [bench, modules, fixtures, work] = process.argv.slice(2);
const timeout = 60000;
const { results, check, browser } = await begin(work, timeout);

// What the command says of a module: each check's verdict, and an ID's explanation.
const verdicts = (module) => JSON.parse(spawnSync(bench, ['check', module, '--json'], { encoding: 'utf8', timeout }).stdout).results
  .map((r) => `${r.check} ${r.verdict}`).join(', ');
const explained = (id) => spawnSync(bench, ['check', '--explain', id], { encoding: 'utf8' }).stdout;
// The panel once it shows the run numbered `count` or later.
const shownRun = (page, count) => page.waitForFunction((n) => {
  const c = window.gaugeView.checks;
  return c && c.state === 'done' && c.count >= n && document.querySelectorAll('#check-list > li').length === c.results.length && c;
}, { timeout }, count).then((h) => h.jsonValue(), () => null);
const panelVerdicts = (c) => c.results.map((r) => `${r.check} ${r.verdict}`).join(', ');

function replace(file, from) {
  fs.copyFileSync(from, `${file}.part`);
  fs.renameSync(`${file}.part`, file);
}

try {
  const lamp = path.join(work, 'lamp.gau');
  fs.copyFileSync(path.join(fixtures, 'fault_area_outside.gau'), lamp);
  const server = await startView([bench], [lamp, path.join(modules, 'thrustlamp.gau')], { seconds: 30 });
  const page = await newPage(browser, { width: 1280, height: 900 });
  await page.goto(server.url);
  await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state?.areas, { timeout });

  // At start: the command's verdicts, the finding with its ID and words.
  const first = await shownRun(page, 1);
  const want = verdicts(lamp);
  check(first && panelVerdicts(first) === want, `the panel shows each check's verdict as check gives it (${first && panelVerdicts(first)})`);
  const area = await page.evaluate(() => {
    const li = document.querySelector('#check-list > li[data-check="mouse-areas"]');
    return li && { fail: li.className, words: li.querySelector('button.finding')?.textContent, explain: li.querySelector('details p')?.textContent };
  });
  const explanation = explained('GB051');
  check(area && area.fail === 'fail' && /^GB051 mouse area 1: its box 60,180 50 x 50 reaches outside/.test(area.words) &&
    area.explain && explanation.includes(area.explain), `a failing check shows its finding's ID, words and --explain text (${area && area.words})`);

  // A click on the finding outlines the area it names.
  await page.click('#check-list li[data-check="mouse-areas"] button.finding');
  const outlined = await page.evaluate(() => {
    const m = document.getElementById('mark').getContext('2d');
    return { box: window.gaugeView.checkMarked, edge: m.getImageData(60, 190, 1, 1).data[3] };
  });
  const areaBox = await page.evaluate(() => {
    const a = window.gaugeView.state.areas.find((x) => x.index === 1);
    return { x: a.x, y: a.y, width: a.width, height: a.height };
  });
  check(JSON.stringify(outlined.box) === JSON.stringify(areaBox) && outlined.edge > 0, `a click on a click-area finding outlines the area (${JSON.stringify(outlined)})`);

  // After a reload, the checks run again on the new build.
  replace(lamp, path.join(fixtures, 'fault_icon_outside.gau'));
  const second = await shownRun(page, 2);
  check(second && panelVerdicts(second) === verdicts(lamp) && /placement fail/.test(panelVerdicts(second)),
    `after a reload the panel shows the new build's checks (${second && panelVerdicts(second)})`);
  await page.click('#check-list li[data-check="placement"] button.finding');
  const icon = await page.evaluate(() => window.gaugeView.checkMarked);
  check(JSON.stringify(icon) === JSON.stringify({ x: 120, y: 40, width: 100, height: 99 }),
    `a click on a placement finding outlines the element's box (${JSON.stringify(icon)})`);

  // A module that passes says so.
  await page.click('#modules button[data-index="1"]');
  const good = await shownRun(page, 1);
  const summary = await page.$eval('#checks .about', (e) => e.textContent);
  check(good && good.results.every((r) => r.verdict === 'pass') && /^\d+ checks: \d+ passed$/.test(summary),
    `a module that passes every check says so (${summary})`);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
