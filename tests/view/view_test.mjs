// gaugebench view in a real browser: Debian's chromium, headless, driven
// by puppeteer-core. Every wait is on a condition, never a fixed time.
// usage: node view_test.mjs WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR [SCREENSHOT [FIGURE]]
// The screenshot is held loosely to FIGURE, the one docs/ shows.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  clickGauge, downloaded, downloadInto, finish, freshFolder, launchBrowser, newPage, shotLike, startView as startView_, tally,
} from './harness.mjs';

const [wineRun, bench, modules, fixtures, work, screenshot, figure] = process.argv.slice(2);
freshFolder(work);

const results = tally();
const check = results.check;

const startView = (args) => startView_([wineRun, bench], args);

async function answers(server) {
  const r = await fetch(`http://127.0.0.1:${server.port}/api/modules?token=${server.token}`);
  return r.status === 200;
}

const browser = await launchBrowser();
const timeout = 8000;

async function openPage(server) {
  const page = await newPage(browser, { width: 1280, height: 760 });
  await page.goto(server.url);
  await page.waitForFunction(() => window.gaugeView && window.gaugeView.frames > 0, { timeout });
  return page;
}

async function selectModule(page, i) {
  await page.click(`#modules button[data-index="${i}"]`);
  await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state, { timeout });
}

const pixel = (page, x, y) =>
  page.evaluate((x, y) => [...document.getElementById('gauge').getContext('2d').getImageData(x, y, 1, 1).data], x, y);

const stateOf = (page) => page.evaluate(() => window.gaugeView.state);

try {
  // The hanging module has a server of its own with a short time limit, so
  // that a slow machine never makes the others count as hung.
  const [server, hangs] = await Promise.all([
    startView([path.join(modules, 'thrustlamp.gau'), path.join(modules, 'flipswitch.gau'),
      path.join(fixtures, 'fault_click_crash.gau'), path.join(modules, 'frostpane.gau')]),
    startView([path.join(fixtures, 'fault_hang.gau'), '--timeout', '1']),
  ]);

  // thrustlamp: a click on the upper lamp lights it in #gauge.
  const page = await openPage(server);
  const names = await page.$$eval('#modules button', (b) => b.map((x) => x.textContent));
  check(names.length === 4 && names[0] === 'thrustlamp.gau', `the page lists the modules (${names.join(', ')})`);
  const size = await page.evaluate(() => [document.getElementById('gauge').width, document.getElementById('gauge').height]);
  check(size[0] === 100 && size[1] === 205, `#gauge is the frame's own size (${size})`);
  const dark = await pixel(page, 10, 10);
  await clickGauge(page, 25, 25);
  await page.waitForFunction(
    () => { const d = document.getElementById('gauge').getContext('2d').getImageData(10, 10, 1, 1).data; return d[0] === 40 && d[1] === 120 && d[2] === 255; },
    { timeout }).catch(() => {});
  const lit = await pixel(page, 10, 10);
  check(lit.join() === '40,120,255,255', `the upper lamp lights on a click (${dark} -> ${lit})`);

  // A variable set in the controls panel changes the state: 163 at -1 lights the lower lamp.
  const input = await page.waitForSelector('#variables tr[data-key="v163"] input:not([type=range])', { timeout });
  await input.click({ clickCount: 3 });
  await input.type('-1');
  await input.press('Enter');
  const lower = await page.waitForFunction(
    () => { const e = window.gaugeView.state?.elements?.find((e) => e.image === 8192); return e && e.state === 0 && e; },
    { timeout }).then(() => true, () => false);
  check(lower, 'setting variable 163 to -1 lights the lower lamp');

  // The recording, saved through the page, replays to the same frame.
  const downloads = path.join(work, 'downloads');
  await downloadInto(page, downloads);
  await page.click('#save');
  const saved = path.join(downloads, 'thrustlamp.scn');
  check(await downloaded(saved, timeout), 'Save scenario downloads thrustlamp.scn');
  if (fs.existsSync(saved)) {
    const text = fs.readFileSync(saved, 'utf8');
    check(/^click 25 25$/m.test(text) && /^set 163 -1$/m.test(text) && /^expect state 8192 0$/m.test(text),
      'the scenario holds the click, the set and expect steps');
    const frames = path.join(work, 'frames');
    fs.mkdirSync(frames);
    const run = spawnSync(wineRun, [bench, 'run', path.join(modules, 'thrustlamp.gau'), saved, '--frames', frames], { encoding: 'utf8' });
    check(run.status === 0, `gaugebench run replays it with every expectation held (${run.status}: ${run.stderr.trim()})`);
    const last = fs.readdirSync(frames).sort().pop();
    if (last) {
      const png = fs.readFileSync(path.join(frames, last)).toString('base64');
      const same = await page.evaluate(async (png) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + png;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const cx = c.getContext('2d');
        cx.drawImage(img, 0, 0);
        const g = document.getElementById('gauge');
        if (g.width !== c.width || g.height !== c.height) return false;
        const a = cx.getImageData(0, 0, c.width, c.height).data;
        const b = g.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        return a.every((v, i) => v === b[i]);
      }, png);
      check(same, `the replay's last frame (${last}) equals #gauge pixel for pixel`);
    } else {
      check(false, 'the replay wrote frames');
    }
  }
  if (screenshot) {
    await page.click('#outline');
    await shotLike(browser, page, screenshot, figure, check, timeout);
  }

  // Tabs clicked 100 ms apart: the page settles on the last one chosen,
  // its own frame drawn, with no banner left.
  for (let k = 0; k < 12; ++k) {
    await page.click(`#modules button[data-index="${k % 4}"]`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const settled = await page.waitForFunction(() => window.gaugeView.state?.name === 'frostpane' && window.gaugeView.frames > 0 &&
    document.getElementById('gauge').width === 665 && document.getElementById('link').hidden, { timeout: 15000 })
    .then(() => true, () => false);
  check(settled, `tabs chosen 100 ms apart end on the last, drawn (${await page.evaluate(() => [window.gaugeView.state?.name, window.gaugeView.link])})`);

  // flipswitch: the clock springs the lever back nine ticks after the click.
  await selectModule(page, 1);
  const levers = (s) => s.elements.filter((e) => e.kind === 'icon').map((e) => (e.hidden ? 'h' : 's')).join('');
  const before = levers(await stateOf(page));
  await page.evaluate(() => { window.gaugeView.history = []; });
  const area = (await stateOf(page)).areas[0];
  await clickGauge(page, area.x + (area.width >> 1), area.y + (area.height >> 1));
  await page.waitForFunction((b) => {
    const s = window.gaugeView.state;
    return s.elements.filter((e) => e.kind === 'icon').map((e) => (e.hidden ? 'h' : 's')).join('') !== b;
  }, { timeout }, before);
  const up = levers(await stateOf(page));
  check(up !== before, `a click throws the lever (${before} -> ${up})`);
  await page.click('#run');
  await page.waitForFunction(() => window.gaugeView.tick >= 12, { timeout });
  const rate = await page.evaluate(() => Number(document.getElementById('rate').textContent));
  await page.click('#run');
  const history = await page.evaluate(() => window.gaugeView.history);
  const wrong = history.filter((h) => h.tick >= 1 && (h.tick < 9 ? levers(h) !== up : levers(h) !== before));
  check(history.length > 0 && wrong.length === 0,
    `the lever stays up for ticks 1 to 8 and is back from tick 9 on (${wrong.length} of ${history.length} wrong)`);
  check(rate > 0, `the page shows the clock's rate (${rate} updates/s)`);
  // The clock's steps are recorded as one step that replays the same calls.
  const recorded = await page.evaluate(async () => (await fetch(window.gaugeView.url('/api/scenario', { expect: '0' }), window.gaugeView.withToken())).text());
  const clockRun = recorded.match(/^clock (\d+)$/m);
  check(clockRun && Number(clockRun[1]) >= 10 && recorded.trim().split('\n').length < 20,
    `the recording keeps the clock's run as one step (${recorded.trim().split('\n').length} lines: ${clockRun && clockRun[0]})`);
  const clockScn = path.join(work, 'clock.scn');
  fs.writeFileSync(clockScn, recorded);
  const replayed = spawnSync(wineRun, [bench, 'run', path.join(modules, 'flipswitch.gau'), clockScn], { encoding: 'utf8' });
  check(replayed.status === 0, `gaugebench run replays the clock's run (${replayed.status}: ${replayed.stderr.trim()})`);

  // The event log has the switch's key event; its filter keeps only what matches.
  await page.waitForFunction(() => [...document.querySelectorAll('#log li.key')].some((li) => li.textContent.includes('65910')),
    { timeout }).catch(() => {});
  check(await page.$$eval('#log li.key', (l) => l.some((li) => li.textContent.includes('key event 65910 parameter 0'))),
    'the event log shows key event 65910');
  // The click is heard: the page fetched the module's own WAV and Web Audio decoded it.
  await page.waitForFunction(() => window.gaugeView.sounds.some((s) => s.resource === 'CLICK' && s.seconds > 0),
    { timeout }).catch(() => {});
  const heard = await page.evaluate(() => window.gaugeView.sounds);
  check(heard.some((s) => s.resource === 'CLICK' && s.head === 'RIFF' && s.seconds > 0),
    `Web Audio gets the click's WAV (${JSON.stringify(heard)})`);
  check(await page.$$eval('#log li.sound', (l) => l.some((li) => li.textContent === 'sound plays CLICK')),
    'the event log shows the click played');
  await page.type('#filter', 'handler');
  await page.waitForFunction(() => [...document.querySelectorAll('#log li')].every((li) => li.textContent.includes('handler')),
    { timeout }).catch(() => {});
  const filtered = await page.$$eval('#log li', (l) => l.map((li) => li.textContent));
  check(filtered.length > 0 && filtered.every((t) => t.includes('handler')), `the filter keeps ${filtered.length} entries naming handler`);
  await page.$eval('#filter', (f) => { f.value = ''; f.dispatchEvent(new Event('input')); });

  // A module that crashes does not take the page or the server down.
  await selectModule(page, 2);
  await clickGauge(page, 10, 10);
  const shownFault = await page.waitForFunction(() => {
    const f = document.getElementById('fault');
    return !f.hidden && f.textContent.includes('crash') && f.textContent;
  }, { timeout }).then((h) => h.jsonValue(), () => '');
  check(shownFault !== '', `the page shows the fault: ${shownFault}`);
  check(await answers(server), 'the server still answers after the crash');
  await page.click('#reset');
  const back = await page.waitForFunction(() => !window.gaugeView.stopped && document.getElementById('fault').hidden, { timeout })
    .then(() => true, () => false);
  check(back, 'Reset starts the crashed module afresh');
  // frostpane, version 800: its services, and the named cells its first
  // reset service writes.
  await selectModule(page, 3);
  check(await page.$eval('#services', (e) => !e.hidden), 'the services are offered for a version-800 gauge');
  const cell = await page.waitForSelector('#named tr[data-key="nwindshield_anti_ice"] input', { timeout });
  await cell.click({ clickCount: 3 });
  await cell.type('1');
  await cell.press('Enter');
  await page.waitForFunction(() => window.gaugeView.state.named.some((n) => n.name === 'windshield_anti_ice' && n.value === 1), { timeout });
  await page.click('button[data-service="10"]');
  const written = await page.waitForFunction(() => {
    const n = window.gaugeView.state.named.find((n) => n.name === 'windshield_anti_ice');
    return n && n.value === 0 && [...document.querySelectorAll('#log li.write')].some((li) => li.textContent.includes('windshield_anti_ice := 0'));
  }, { timeout }).then(() => true, () => false);
  check(written, 'service 10 clears the named cell the page set, and the log shows the write');

  await selectModule(page, 0);
  const still = await page.evaluate(() => window.gaugeView.state.elements.find((e) => e.image === 8192).state);
  check(still === 0, 'the other modules kept their state meanwhile');

  // One that hangs is ended after the time limit, and shown so.
  const other = await browser.newPage();
  await other.goto(hangs.url);
  const hung = await other.waitForFunction(() => {
    const f = document.getElementById('fault');
    return !f.hidden && f.textContent.includes('hung') && f.textContent;
  }, { timeout }).then((h) => h.jsonValue(), () => '');
  check(hung !== '', `a module that hangs is shown stopped: ${hung}`);
  check(await answers(hangs), 'its server still answers');
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
