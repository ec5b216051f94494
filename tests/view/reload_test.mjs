// gaugebench view with module files that change under it: a rebuilt file
// reloaded with the recording replayed, a broken one refused while the old
// one runs on, a bad one among good ones on a tab of its own, a build whose
// folder was removed and made again, and a view that outlives the build's
// wine session. Every wait is on a condition.
// usage: node reload_test.mjs GAUGEBENCH MODULE_DIR FIXTURE_DIR WINE_SESSION_SCRIPT WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { endViews, finish, freshFolder, launchBrowser, newPage, processesUnder, startView as startView_, tally } from './harness.mjs';

const [bench, modules, fixtures, wineSession, work] = process.argv.slice(2);
freshFolder(work);

const results = tally();
const check = results.check;

const startView = (args, env = process.env) => startView_([bench], args, { env, seconds: 30 });

// A build lands as a whole: written beside, then renamed over.
function replace(file, from, text) {
  const part = `${file}.part`;
  if (from) fs.copyFileSync(from, part);
  else fs.writeFileSync(part, text);
  fs.renameSync(part, file);
}

const browser = await launchBrowser();
const timeout = 15000;
const thrust = path.join(modules, 'thrustlamp.gau');
const hatch = path.join(modules, 'hatchlamp.gau');

async function openPage(url) {
  const page = await newPage(browser);
  await page.goto(url);
  await page.waitForFunction(() => window.gaugeView && window.gaugeView.frames > 0 && window.gaugeView.state, { timeout });
  return page;
}
const canvas = (page) => page.evaluate(() => {
  const g = document.getElementById('gauge');
  return [...g.getContext('2d').getImageData(0, 0, g.width, g.height).data].join();
});
const litPixel = () => {
  const d = document.getElementById('gauge').getContext('2d').getImageData(10, 10, 1, 1).data;
  return d[0] === 40 && d[1] === 120 && d[2] === 255;
};
// Resolves once the page shows the reload numbered `count`.
const reloadShown = (page, count) => page.waitForFunction(
  (n) => window.gaugeView.reload && window.gaugeView.reload.count >= n && window.gaugeView.reload, { timeout }, count)
  .then((h) => h.jsonValue(), () => null);

try {
  const gau = path.join(work, 'x.gau');
  const text = path.join(work, 'text.gau');
  const later = path.join(work, 'later.gau');
  fs.copyFileSync(thrust, gau);
  fs.writeFileSync(text, 'not a module\n');
  // Modules that do not load or do not live, beside a good one.
  const bad = [
    [text, /not a gauge module: not a Windows module/],
    [path.join(fixtures, 'plain_dll.gau'), /not a gauge module: it exports no/],
    [path.join(fixtures, 'hostile_exit0_at_load.gau'), /ended the process \(exit code 0\) in DllMain/],
    [later, /cannot open .*no such file/],
  ];
  const server = await startView([gau, ...bad.map(([file]) => file)]);
  check(/text\.gau' is not a gauge module/.test(server.stderr()) && /cannot open '.*later\.gau'/.test(server.stderr()),
    'view says on stderr which modules did not load, and serves the rest');
  const page = await openPage(server.url);

  // Each has its tab, marked stopped with the reason.
  const tabs = await page.waitForFunction((n) => {
    const b = [...document.querySelectorAll('#modules button')];
    return b.length === n && b.slice(1).every((x) => x.classList.contains('stopped')) &&
      b.map((x) => ({ text: x.textContent, title: x.title, stopped: x.classList.contains('stopped') }));
  }, { timeout }, bad.length + 1).then((h) => h.jsonValue(), () => []);
  check(tabs.length === bad.length + 1 && !tabs[0].stopped && tabs[0].text === 'x.gau', `the good module's tab is unmarked (${tabs[0] && tabs[0].text})`);
  bad.forEach(([file, why], i) => {
    const tab = tabs[i + 1] || {};
    check(tab.text === `\u23F9 ${path.basename(file)}` && why.test(tab.title), `${path.basename(file)}: its tab is marked and says why (${tab.title})`);
  });

  // A click is recorded; the rebuilt file is loaded and the click replayed into it.
  await page.evaluate(() => fetch(`/api/act?m=0&token=${sessionStorage.getItem('gaugebench-token')}`,
    { method: 'POST', body: 'click 25 25' }));
  await page.waitForFunction(litPixel, { timeout });
  const lines = await page.evaluate(() => window.gaugeView.lines);
  const before = await canvas(page);
  replace(gau, hatch);
  const first = await reloadShown(page, 1);
  const banner = await page.$eval('#reloaded', (b) => ({ text: b.textContent, hidden: b.hidden, refused: b.className }));
  check(first && first.ok && !banner.hidden && /^reloaded .*x\.gau \(built \d\d:\d\d:\d\d\)$/.test(banner.text),
    `the page says what was reloaded and when it was built: "${banner.text}"`);
  const after = await page.waitForFunction(() => window.gaugeView.state.name === 'hatchlamp' && window.gaugeView.lines, { timeout })
    .then((h) => h.jsonValue(), () => 0);
  check(after === lines, `the recording is replayed line for line into the new build (${lines} -> ${after} lines)`);
  check((await canvas(page)) !== before, "the page draws the new build's art");

  // Back to the first build: its lamp is lit again by the replayed click.
  replace(gau, thrust);
  await reloadShown(page, 2);
  check(await page.waitForFunction(litPixel, { timeout }).then(() => true, () => false),
    'the replayed click lights the lamp in the reloaded module');

  // Another gauge's build and back: the cells are the new build's own.
  const cells = (page, want) => page.waitForFunction((want) => {
    const keys = [...document.querySelectorAll('#variables tbody tr, #named tbody tr')].map((tr) => tr.dataset.key).join(' ');
    return keys === want && keys;
  }, { timeout }, want).then((h) => h.jsonValue(), () => page.evaluate(() =>
    [...document.querySelectorAll('#variables tbody tr, #named tbody tr')].map((tr) => tr.dataset.key).join(' ')));
  const thrustCells = await page.evaluate(() => [...document.querySelectorAll('#variables tbody tr, #named tbody tr')].map((tr) => tr.dataset.key).join(' '));
  replace(gau, path.join(modules, 'frostpane.gau'));
  await reloadShown(page, 3);
  const frostCells = await cells(page, 'v341 v614 nwindshield_anti_fog nwindshield_anti_ice');
  check(frostCells === 'v341 v614 nwindshield_anti_fog nwindshield_anti_ice', `a reloaded build shows its own variables and named cells (${frostCells})`);
  replace(gau, thrust);
  await reloadShown(page, 4);
  const backCells = await cells(page, thrustCells);
  check(backCells === thrustCells, `and back, none of the other build's are left (${backCells}; was ${thrustCells})`);

  // A broken build is refused with the reason; the module shown runs on.
  const shown = await canvas(page);
  let count = 4;
  for (const [from, content, why] of [
    [null, 'half a linker output', /not a gauge module/],
    [path.join(fixtures, 'hostile_exit0_at_load.gau'), null, /ended the process/],
  ]) {
    replace(gau, from, content);
    const refused = await reloadShown(page, ++count);
    check(refused && !refused.ok && why.test(refused.text) &&
      await page.$eval('#reloaded', (b) => !b.hidden && b.classList.contains('refused') && b.textContent.includes('runs on')),
      `a file that does not load is refused with why: "${refused && refused.text}"`);
    const alive = await page.evaluate(async () => {
      const r = await fetch(`/api/act?m=0&token=${sessionStorage.getItem('gaugebench-token')}`, { method: 'POST', body: 'update' });
      return (await r.json()).ok && !window.gaugeView.stopped && window.gaugeView.state.name;
    });
    check(alive === 'TOVEKS REVERSER AND REVERSERUNLOCK SET' && (await canvas(page)) === shown,
      `the module loaded before runs on and stays shown (${alive})`);
  }

  // The Reload button does the same on demand.
  replace(gau, hatch);
  await reloadShown(page, ++count);
  await page.click('#reload');
  const onDemand = await reloadShown(page, ++count);
  check(onDemand && onDemand.ok && onDemand.count === count, `Reload loads the file again (${onDemand && onDemand.text})`);

  // A build written in place, into a child started ahead of it: the new
  // build is what it loads, not the file it saw when it started.
  const name = () => page.evaluate(() => window.gaugeView.state.name);
  fs.copyFileSync(thrust, gau);
  const inPlace = await reloadShown(page, ++count);
  check(inPlace && inPlace.ok && await page.waitForFunction(() => window.gaugeView.state.name.startsWith('TOVEKS'), { timeout })
    .then(() => true, () => false), `a build written in place is the one loaded (${inPlace && inPlace.text}; ${await name()})`);

  // A writer that stops with the file open, its head not yet written (so
  // that what it has written does not load): not loaded until it has
  // closed the whole file.
  const bytes = fs.readFileSync(hatch);
  const fd = fs.openSync(gau, 'w');
  fs.writeSync(fd, Buffer.alloc(2), 0, 2, 0);
  fs.writeSync(fd, bytes, 2, bytes.length - 2, 2);
  await new Promise((r) => setTimeout(r, 120));
  fs.writeSync(fd, bytes, 0, 2, 0);
  fs.closeSync(fd);
  const whole = await reloadShown(page, ++count);
  // No second load follows (a second's look, which can only miss one).
  const again = await page.waitForFunction((n) => window.gaugeView.reload.count > n, { timeout: 1000 }, count).then(() => true, () => false);
  check(whole && whole.ok && whole.count === count && !again,
    `the file is loaded once, when its writer has closed it whole (${whole && whole.count}: ${whole && whole.text}${again ? '; loaded again after' : ''})`);

  // After reloads the module's long steps still show progress and can
  // be called off: a build whose updates are slow on purpose, so that a
  // step is long on any machine.
  replace(gau, path.join(fixtures, 'slow_gauge.gau'));
  const slow = await reloadShown(page, ++count);
  check(slow && slow.ok, `the slow build is loaded (${slow && slow.text})`);
  const slowLines = await page.evaluate(() => window.gaugeView.lines);
  await page.evaluate(() => {
    window.longStep = fetch(`/api/act?m=0&token=${sessionStorage.getItem('gaugebench-token')}`,
      { method: 'POST', body: 'update 1000000', headers: { 'X-Gaugebench-Token': sessionStorage.getItem('gaugebench-token') } }).then((r) => r.json());
  });
  const progressed = await page.waitForFunction(() => /update \d+ of 1000000/.test(window.gaugeView.progress), { timeout })
    .then(() => true, () => false);
  check(progressed, 'a reloaded module\'s long step shows its progress');
  await page.click('#cancel');
  const called = await page.evaluate(() => window.longStep);
  check(called.cancelled === true, `and Cancel calls it off (${JSON.stringify(called)})`);
  // Started afresh in the child kept ready for it, from the file as it
  // is, with the recording before the step replayed into it.
  const afresh = await page.waitForFunction((n) => !window.gaugeView.stopped && window.gaugeView.lines === n &&
    window.gaugeView.state.name, { timeout }, slowLines).then((h) => h.jsonValue(), () => null);
  check(afresh === 'slow fixture', `then the module runs afresh, with what was recorded before (${afresh}, ${slowLines} lines)`);

  // The missing module's file appears: it is loaded and its tab unmarked.
  replace(later, hatch);
  const unmarked = await page.waitForFunction(() => {
    const b = document.querySelector('#modules button[data-index="4"]');
    return !b.classList.contains('stopped') && b.textContent === 'later.gau';
  }, { timeout }).then(() => true, () => false);
  check(unmarked, 'a module whose file appears is loaded and its tab no longer marked stopped');

  await page.close();

  // A build that removes its output folder and makes it again, as the
  // Makefile's does, ten times, as an author's loop goes: each new build
  // in the new folder is reloaded by itself.
  const dist = path.join(work, 'dist');
  fs.mkdirSync(dist);
  const built = path.join(dist, 'lamp.gau');
  fs.copyFileSync(thrust, built);
  const remade = await startView([built]);
  const remadePage = await openPage(remade.url);
  let rebuilt = 0;
  const builds = Array.from({ length: 10 }, (_, i) => (i % 2 ? [thrust, 'TOVEKS'] : [hatch, 'hatchlamp']));
  for (const [from, want] of builds) {
    fs.rmSync(dist, { recursive: true });
    fs.mkdirSync(path.join(dist, 'preview'), { recursive: true });
    replace(built, from);
    const shown = await reloadShown(remadePage, ++rebuilt);
    const now = await remadePage.waitForFunction((w) => window.gaugeView.state.name.startsWith(w) && window.gaugeView.state.name,
      { timeout }, want).then((h) => h.jsonValue(), () => null);
    check(shown && shown.ok && now, `a build in its folder removed and made again is reloaded, time ${rebuilt} (${shown && shown.text}; ${now})`);
  }
  await remadePage.close();
  remade.proc.kill();

  // Five modules rebuilt at once: each is reloaded, and no more than four
  // children wait ready for the next builds (each a whole sandbox).
  const five = [1, 2, 3, 4, 5].map((n) => path.join(work, `five${n}.gau`));
  for (const f of five) fs.copyFileSync(thrust, f);
  const many = await startView(five);
  const names = async () => {
    const r = await fetch(`http://127.0.0.1:${many.port}/api/modules`, { headers: { 'X-Gaugebench-Token': many.token } });
    return (await r.json()).map((m) => m.name);
  };
  for (const f of five) replace(f, hatch);
  // The view's own children, each a module's sandbox (or child): started
  // at once and reaped as they are ended, unlike what runs inside them;
  // not the runs of gaugebench check the Checks panel makes after a reload.
  const children = () => processesUnder(many.proc.pid).filter((p) => {
    try {
      const line = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
      return line.length > 0 && !line.split('\0').includes('check');
    } catch { return false; }
  }).length;
  // Five children start at once: on a loaded machine that takes a while.
  const pause = () => new Promise((r) => setTimeout(r, 100));
  const allNew = (l) => l.length === 5 && l.every((n) => n === 'hatchlamp');
  let reloadedNames = await names();
  for (let i = 0; i < 600 && !allNew(reloadedNames); ++i) {
    await pause();
    reloadedNames = await names();
  }
  check(allNew(reloadedNames), `five modules rebuilt at once are each reloaded (${reloadedNames.join(', ')})`);
  let most = 0;
  for (let i = 0; i < 200 && most < 9; ++i) {
    if (i) await pause();
    most = Math.max(most, children());
  }
  // A look more, which can only find a tenth if there is one.
  for (let i = 0; i < 5; ++i) {
    await pause();
    most = Math.max(most, children());
  }
  check(most === 9, `four children are kept ready beside their five (${most} children)`);
  many.proc.kill();

  // A view in a wine prefix of its own outside the sandbox, as one beside
  // a build: the build's wine session, begun and ended, leaves it running.
  const build = path.join(work, 'build');
  fs.mkdirSync(build);
  const prepared = spawnSync('sh', [wineSession, build, 'true'], { encoding: 'utf8', timeout: 120000 });
  check(prepared.status === 0, `the wine session sets up its prefix (${prepared.status})`);
  const wineEnv = {
    ...process.env, GAUGEBENCH_SANDBOX: 'off', GAUGEBENCH_WINE: '/usr/bin/wine', WINEPREFIX: path.join(build, 'wine/prefix'),
    HOME: path.join(build, 'wine/home'), WINEDEBUG: '-all', WINEARCH: 'win32',
  };
  try {
    const beside = await startView([thrust], wineEnv);
    const other = await openPage(beside.url);
    const ended = spawnSync('sh', [wineSession, build, 'true'], { encoding: 'utf8', timeout: 120000 });
    const frame = await other.evaluate(() => window.gaugeView.frameSeq);
    const drawn = await other.evaluate(async () => {
      const r = await fetch(`/api/act?m=0&token=${sessionStorage.getItem('gaugebench-token')}`, { method: 'POST', body: 'click 25 25' });
      return r.json();
    });
    const lit = await other.waitForFunction((f) => window.gaugeView.frameSeq > f, { timeout }, frame).then(() => true, () => false);
    check(ended.status === 0 && drawn.ok && lit && await other.waitForFunction(litPixel, { timeout }).then(() => true, () => false),
      `a view in the prefix still answers and draws after a wine session there ended (${JSON.stringify(drawn)})`);
  } finally {
    // The test's own prefix: whatever is left in it ends with the test.
    endViews();
    spawnSync('wineserver', ['-k'], { env: wineEnv });
    // A server that is told to go still writes its registry as it goes.
    spawnSync('wineserver', ['-w'], { env: wineEnv, timeout: 30000 });
  }
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
