// The live page's log in words and its honest banners, in Debian's chromium
// through puppeteer-core. Every wait is on a condition, never a fixed time.
// usage: node log_test.mjs WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
import fs from 'node:fs';
import path from 'node:path';
import { finish, freshFolder, launchBrowser, newPage, startView as startView_, tally } from './harness.mjs';

const [wineRun, bench, modules, fixtures, work] = process.argv.slice(2);
freshFolder(work);

const results = tally();
const check = results.check;

const startView = (args) => startView_([wineRun, bench], args);
const browser = await launchBrowser();
const timeout = 8000;

async function openPage(server) {
  const page = await newPage(browser, { width: 1280, height: 760 });
  await page.goto(server.url);
  return page;
}

const act = (page, line) => page.evaluate((line) => window.gaugeView.act(line), line);
const logText = (page) => page.$eval('#log', (l) => l.innerText);
// True once the condition holds, false when it has not within the timeout.
const until = (page, f, ...args) => page.waitForFunction(f, { timeout, polling: 100 }, ...args).then(() => true, () => false);
// A server that is ending may hold its connections a while. Polled, not
// on animation frames: a page in a background tab has none.
const untilLong = (page, f) => page.waitForFunction(f, { timeout: 30000, polling: 100 }).then(() => true, () => false);
// Some entry of the log, shown or folded away under its step, says `re`.
const logHas = (page, re) =>
  until(page, (src, flags) => [...document.querySelectorAll('#log summary, #log li:not(.step)')]
    .some((e) => new RegExp(src, flags).test(e.textContent)), re.source, re.flags);

try {
  // The third's updates are slow on purpose: a long step on any machine.
  const server = await startView([path.join(modules, 'thrustlamp.gau'), path.join(modules, 'frostpane.gau'),
    path.join(fixtures, 'slow_gauge.gau')]);
  const page = await openPage(server);
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state);

  // The slider spans where the lamp's states flip (-2000 and -1), and a
  // drag sends as it goes, at most once a period: here once, the last value.
  const span = await page.$eval('#variables tr[data-key="v163"] input[type=range]', (r) => [r.min, r.max, r.step].join(' '));
  check(span === '-2500 500 10', `the slider of 163 spans its state flips (${span})`);
  const linesBefore = await page.evaluate(() => window.gaugeView.lines);
  await page.$eval('#variables tr[data-key="v163"] input[type=range]', (r) => {
    for (let v = 0; v >= -2200; v -= 110) {
      r.value = String(v);
      r.dispatchEvent(new Event('input'));
    }
  });
  check(await until(page, () => window.gaugeView.state.variables.find((v) => v.id === 163).value === -2200),
    'dragging the slider sets the variable as it goes');
  const linesAfter = await page.evaluate(() => window.gaugeView.lines);
  check(linesAfter - linesBefore === 2, `a quick drag sends one step, not one an event (${linesAfter - linesBefore} lines)`);

  // The author's steps are entries with tick and update count; the calls
  // they caused are under them, named.
  await act(page, 'set 163 -1');
  await act(page, 'update');
  check(await logHas(page, /^update · tick 0 · update 1 · \d+ host calls$/m), 'an update is an entry with its tick and update count');
  await page.evaluate(() => { for (const d of document.querySelectorAll('#log details')) d.open = true; });
  check(await logHas(page, /state routine of icon 8192 → 0/), 'a state routine call names its icon and the state it gave');
  const hexRoutines = (await logText(page)).split('\n').filter((l) => /^state_routine\(|^handler\(/.test(l));
  check(hexRoutines.length === 0, `no routine call is shown as pointers (${hexRoutines.slice(0, 2).join('; ')})`);
  const grouped = await page.evaluate(() => {
    const step = [...document.querySelectorAll('#log li.step')].find((li) => li.querySelector('summary').textContent.startsWith('update'));
    return step ? [...step.querySelectorAll('ul li')].map((li) => li.textContent) : [];
  });
  check(grouped.includes('gauge_update()'), `the update's calls are under its entry (${grouped.join(', ')})`);

  // A click names the area's handler, the mouse event and the point.
  await act(page, 'click 25 25');
  check(await logHas(page, /handler of area \d+ \(left press at 25,25\)/), 'a click names the handler, event and point');

  // The running clock's ticks fold into one entry with a count.
  await page.click('#run');
  check(await logHas(page, /^clock tick · tick \d+ · update \d+ · \d+ host calls ×\d+$/m), 'clock ticks fold into one entry with ×N');
  // Paused, the log stands still while the clock goes on.
  await page.click('#log-pause');
  const still = await logText(page);
  const tick = await page.evaluate(() => window.gaugeView.tick);
  await until(page, (t) => window.gaugeView.tick > t + 5, tick);
  check((await logText(page)) === still, 'a paused log stands still while the clock runs');
  await page.click('#log-pause');
  check(await until(page, (s) => document.getElementById('log').innerText !== s, still), 'unpaused, the log goes on');
  await page.click('#run');

  // A long step shows how far it is and can be called off; the module
  // then starts afresh.
  await page.click('#modules button[data-index="2"]');
  await until(page, () => window.gaugeView.state && window.gaugeView.state.name === 'slow fixture');
  await page.evaluate(() => { window.longStep = window.gaugeView.act('update 1000000'); });
  check(await until(page, () => /update \d+ of 1000000/.test(window.gaugeView.progress)),
    'a long step shows its progress');
  await page.click('#cancel');
  const called = await page.evaluate(() => window.longStep);
  check(called.cancelled && /called off; the module was started afresh/.test(called.error), `Cancel calls it off (${called.error})`);
  check(await until(page, () => !window.gaugeView.progress && document.getElementById('progress').hidden &&
    !window.gaugeView.stopped && window.gaugeView.lines < 3), 'the progress goes and the module runs afresh');
  // Installed afresh: the element and mouse-area operations in words.
  for (const words of [/^elements_install of the root element$/, /^mouse_areas_install of the gauge's areas$/,
    /^mouse_areas_register of the installed areas$/])
    check(await logHas(page, words), `the install's operations are named (${words.source})`);
  const pointers = (await page.$$eval('#log li:not(.step)', (l) => l.map((e) => e.textContent)))
    .filter((t) => /^\w+\(.*0x/.test(t));
  check(pointers.length === 0, `no call or operation is shown as pointers (${pointers.slice(0, 3).join('; ')})`);
  const idle = await page.evaluate(async () => (await fetch(window.gaugeView.url('/api/cancel'), window.gaugeView.withToken({ method: 'POST' }))).status);
  check(idle === 409, `with nothing running, a cancel is refused (${idle})`);

  // Version 610: no reset or services offered, and reset asked for anyway
  // is refused in words, not as a fault of the module.
  const offered = await page.evaluate(() => [document.getElementById('reset').hidden, document.getElementById('services').hidden]);
  check(offered[0] && offered[1], 'a version-610 gauge is offered neither reset nor services');
  const refused = await act(page, 'reset');
  check(!refused.ok && /version-800/.test(refused.error), `reset on a version-610 gauge is refused in words (${refused.error})`);
  const fault = await page.evaluate(() => document.getElementById('fault').hidden || document.getElementById('fault').textContent);
  check(fault === true, `no fault banner for it (${fault})`);

  // Version 800: services by name, reset offered.
  await page.click('#modules button[data-index="1"]');
  await until(page, () => window.gaugeView.state && window.gaugeView.state.version === 800);
  check(await page.evaluate(() => !document.getElementById('reset').hidden && !document.getElementById('services').hidden),
    'a version-800 gauge is offered reset and services');
  await act(page, 'update');
  check(await logHas(page, /event_routine, SERVICE_EVALUATE \(6\)/), 'services are named');
  check(await logHas(page, /^variable_refresh of 341$/), 'a refresh names its variable');
  check(await logHas(page, /^variable_init_by_name "windshield_anti_ice"$/), 'a binding names its named variable');
  const reset = await act(page, 'reset');
  check(reset.ok, `reset on a version-800 gauge works (${reset.error || ''})`);

  // Too many pages: the stream is refused, the banner says why and what to
  // do; once a page closes, the page gets in by itself and the banner goes.
  const held = [];
  const fill = async () => {
    for (;;) {
      // Each as a page of its own, so that the server's count of all streams fills.
      const r = await fetch(`http://127.0.0.1:${server.port}/api/events?token=${server.token}&m=0&page=held${held.length}`);
      if (r.status !== 200) { await r.text(); return; }
      held.push(r);
    }
  };
  await fill();
  let refusedPage = await openPage(server);
  const turnedAway = () => refusedPage.waitForFunction(() => /too many pages/.test(window.gaugeView.link || ''),
    { timeout: 2000, polling: 100 }).then(() => true, () => false);
  // A page closed earlier may give its stream back only now, on a loaded
  // machine, and this page takes it: fill again and come back.
  for (let tries = 0; tries < 5 && !(await turnedAway()); ++tries) {
    await refusedPage.close();
    await fill();
    refusedPage = await openPage(server);
  }
  check(await until(refusedPage, () => /too many pages/.test(window.gaugeView.link || '')), 'a refused stream shows why in a banner');
  check(await refusedPage.$eval('#link', (e) => !e.hidden && /Close another page/.test(e.textContent)), 'the banner says what to do');
  for (const r of held) await r.body.cancel();
  check(await until(refusedPage, () => window.gaugeView.frames > 0 && !window.gaugeView.link && document.getElementById('link').hidden),
    'the page gets its stream once there is room, and the banner goes');

  // Two faults in turn: the banner keeps the first, the cause, and the log
  // has both.
  const twoServer = await startView([path.join(fixtures, 'fault_two_in_turn.gau')]);
  const twoPage = await openPage(twoServer);
  await until(twoPage, () => window.gaugeView.frames > 0 && window.gaugeView.state?.areas?.length);
  const area = await twoPage.evaluate(() => window.gaugeView.state.areas[0]);
  await act(twoPage, `click ${area.x + 1} ${area.y + 1}`);
  check(await until(twoPage, () => /slot 35/.test(document.getElementById('fault').textContent)), 'the first fault is in the banner');
  await act(twoPage, 'set 777 6000');
  const later = await act(twoPage, 'update 2');
  check(await until(twoPage, (seq) => window.gaugeView.drawn.some(([s]) => s >= seq), later.seq) && await logHas(twoPage, /slot 30/),
    'the faults after it are in the log');
  const banner = await twoPage.$eval('#fault', (e) => e.textContent);
  check(/slot 35/.test(banner) && !/slot 30/.test(banner), `the banner still says the first fault (${banner})`);
  await act(twoPage, 'restart');
  check(await until(twoPage, () => document.getElementById('fault').hidden), 'a restart clears the banner');
  await twoPage.close();
  twoServer.proc.kill();

  // A module file gone: restart says it failed, not that it worked.
  const copy = path.join(work, 'gone.gau');
  fs.copyFileSync(path.join(modules, 'thrustlamp.gau'), copy);
  const goneServer = await startView([copy]);
  const gonePage = await openPage(goneServer);
  await until(gonePage, () => window.gaugeView.frames > 0);
  fs.rmSync(copy);
  const restarted = await act(gonePage, 'restart');
  check(!restarted.ok && /did not start again/.test(restarted.error), `a failed restart says so (${restarted.error})`);
  await gonePage.close();
  goneServer.proc.kill();

  // The server gone: the banner says the link is lost.
  server.proc.kill();
  const lost = await untilLong(page, () => /connection to gaugebench view is lost/.test(window.gaugeView.link || ''));
  check(lost, `a lost server shows in a banner (${await page.evaluate(() => window.gaugeView.link)})`);
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
