// A fault is never a good reload: builds that fault in their first draw or
// update show run's words with the build's time, each build's banner in
// place of the last, in a row of its own; the stage after a crash shows the
// fault; a stopped tab shows its own reason only; tabs of one file name
// from two folders show the folder that tells them apart.
// usage: node fault_test.mjs GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { begin, finish, newPage, startView } from './harness.mjs';

const [bench, modules, fixtures, work] = process.argv.slice(2);
const timeout = 15000;
const { results, check, browser, until } = await begin(work, timeout);

// A build lands as a whole: written beside, then renamed over.
function replace(file, from, text) {
  const part = `${file}.part`;
  if (from) fs.copyFileSync(from, part);
  else fs.writeFileSync(part, text);
  fs.renameSync(part, file);
}

// What gaugebench run says of a module's first frame, without its own
// name and the count of times it repeats.
const scenario = path.join(work, 'first.scn');
fs.writeFileSync(scenario, 'install\nupdate\nframe\n');
function runWords(module) {
  const r = spawnSync(bench, ['run', module, scenario], { encoding: 'utf8', timeout: 60000 });
  return r.stderr.trim().replace(/^gaugebench run: host fault /, '').replace(/ \(\d+ times\)$/, '');
}

// The reload banner once it shows the reload numbered `count`.
const banner = (page, count) => page.waitForFunction((n) => {
  const b = document.getElementById('reloaded');
  return window.gaugeView.reload?.count >= n && { text: b.textContent, className: b.className, hidden: b.hidden };
}, { timeout }, count).then((h) => h.jsonValue(), () => ({}));
const faultBanner = (page) => page.$eval('#fault', (e) => (e.hidden ? '' : e.textContent));

// True when no two of the boxes overlap.
const apart = (page, selectors) => page.evaluate((list) => {
  const r = list.map((s) => document.querySelector(s).getBoundingClientRect());
  return r.every((a, i) => r.every((b, j) => j <= i || a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left));
}, selectors);

try {
  for (const d of ['a', 'b']) fs.mkdirSync(path.join(work, d, 'dist'), { recursive: true });
  const lamp = path.join(work, 'a', 'dist', 'lamp.gau');
  const other = path.join(work, 'b', 'dist', 'lamp.gau');
  const text = path.join(work, 'text.gau');
  fs.copyFileSync(path.join(modules, 'thrustlamp.gau'), lamp);
  fs.copyFileSync(path.join(modules, 'hatchlamp.gau'), other);
  fs.writeFileSync(text, 'not a module\n');
  const server = await startView([bench], [lamp, other, text], { seconds: 30 });
  const page = await newPage(browser, { width: 1280, height: 760 });
  await page.goto(server.url);
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state?.elements);

  const tabs = await page.$$eval('#modules button', (b) => b.map((x) => x.textContent));
  check(tabs[0] === 'a/dist/lamp.gau' && tabs[1] === 'b/dist/lamp.gau' && /text\.gau$/.test(tabs[2]) && !tabs[2].includes('/'),
    `tabs of one file name from two folders show the folder that tells them apart (${tabs.join(', ')})`);

  // Builds in turn, each with the banner it must show: run's words for
  // a fault, the build's time, which build is shown; the stage's fault
  // plate only after a crash.
  const cases = [
    { from: path.join(fixtures, 'fault_state_crash.gau'), className: 'fault', crash: true },
    { from: path.join(fixtures, 'fault_trap_in_update.gau'), className: 'fault', crash: false },
    { from: path.join(modules, 'thrustlamp.gau'), className: '', crash: false, good: /^reloaded lamp\.gau \(built \d\d:\d\d:\d\d\)$/ },
    { content: 'half a linker output', className: 'refused', crash: false,
      good: /^lamp\.gau \(built \d\d:\d\d:\d\d\) was not loaded: .*not a gauge module.*the build loaded before runs on and is shown$/ },
  ];
  // An update recorded, which each build replays: its first update.
  await page.evaluate(() => window.gaugeView.act('update'));
  let count = 0;
  for (const c of cases) {
    const what = c.from ? path.basename(c.from) : 'a file that is no module';
    replace(lamp, c.from, c.content);
    const b = await banner(page, ++count);
    if (c.className === 'fault') {
      const words = runWords(c.from);
      check(b.className === 'fault' && !b.hidden && new RegExp(`^lamp\\.gau \\(built \\d\\d:\\d\\d:\\d\\d\\): host fault GB\\d{3}: `).test(b.text) &&
        words.length > 20 && b.text.includes(`host fault ${words}`) && /the new build is shown/.test(b.text),
      `${what}: the reload shows the fault in run's words and ID with the build's time (${b.text}; run: ${words})`);
    } else {
      check(b.className === c.className && c.good.test(b.text), `${what}: its banner says so (${b.className}: ${b.text})`);
    }
    // The banner of each build replaces the last: no fault of an earlier
    // build above it.
    const fault = await faultBanner(page);
    check(!fault || (c.className === 'fault' && !cases.slice(0, cases.indexOf(c)).some((e) => e.from && fault.includes(path.basename(e.from)))),
      `${what}: no fault banner of an earlier build stays (${fault})`);
    const plate = await until(page, (want) => !!window.gaugeView.crashed === want &&
      document.getElementById('stage-fault').hidden === !want &&
      getComputedStyle(document.getElementById('gauge')).visibility === (want ? 'hidden' : 'visible'), c.crash);
    const plateText = await page.$eval('#stage-fault', (e) => e.textContent);
    check(plate && (!c.crash || /^host fault: crashed: .*state routine/.test(plateText)),
      `${what}: the stage shows ${c.crash ? 'the crash, not the picture drawn after it' : 'the gauge'} (${plateText})`);
    check(await apart(page, ['#banners', '#stage-panel .bar', '#stage']), `${what}: the banners cover neither the controls nor the gauge`);
  }

  // The tab of a module that never loaded: its own reason, no frame or
  // inspector of the module shown before.
  await page.click('#modules button[data-index="2"]');
  const stopped = await until(page, () => /not a gauge module/.test(document.getElementById('fault').textContent) &&
    !document.getElementById('fault').hidden);
  const left = await page.evaluate(() => {
    const g = document.getElementById('gauge');
    const blank = !g.width || !g.height || g.getContext('2d').getImageData(0, 0, g.width, g.height).data.every((v) => v === 0);
    return { blank, inspector: document.getElementById('inspector').children.length, about: document.getElementById('about').textContent };
  });
  check(stopped && left.blank && left.inspector === 0 && left.about === '',
    `a tab that never loaded shows its reason and nothing of the module before (${JSON.stringify(left)})`);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
