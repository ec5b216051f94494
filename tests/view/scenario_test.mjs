// Scenarios in gaugebench view's page: loaded, played with a mark on each
// expect step as gaugebench run judges it, and saved with expect pixel and
// expect frame steps that gaugebench run then holds. Waits are on conditions.
// usage: node scenario_test.mjs WINE_RUN GAUGEBENCH MODULE WORK_DIR
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [wineRun, bench, module, work] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

let failed = 0;
let passed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
}

let server = null;
function startView(args) {
  server = spawn(wineRun, [bench, 'view', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`gaugebench view printed no address in 20 s: ${err}`)), 20000);
    server.stderr.on('data', (d) => { err += d; });
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)\r?\n/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    server.on('exit', (code) => reject(new Error(`gaugebench view ended (${code}): ${err}`)));
  });
}

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless=new', '--no-sandbox', '--disable-gpu'],
});
const timeout = 8000;

async function clickGauge(page, x, y) {
  const box = await (await page.$('#gauge')).boundingBox();
  const zoom = await page.evaluate(() => Number(document.getElementById('zoom').value));
  await page.mouse.click(box.x + (x + 0.5) * zoom, box.y + (y + 0.5) * zoom);
}

async function load(page, name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  await page.evaluate(() => { window.gaugeView.scenario.name = ''; });
  await (await page.$('#scenario-file')).uploadFile(file);
  await page.waitForFunction((n) => window.gaugeView.scenario.name === n, { timeout }, name);
  return file;
}

const playedTo = (page, n) =>
  page.waitForFunction((n) => !window.gaugeView.scenario.busy && window.gaugeView.scenario.next >= n, { timeout }, n);

const marks = (page) => page.evaluate(() => window.gaugeView.scenario.steps.map((s) => ({ line: s.line, mark: s.mark, why: s.why })));

// Waits for a download to be whole: chromium writes under another name first.
async function downloaded(file) {
  const deadline = Date.now() + timeout;
  while (!fs.existsSync(file) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return fs.existsSync(file);
}

try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(await startView([module]));
  await page.waitForFunction(() => window.gaugeView && window.gaugeView.frames > 0, { timeout });

  // What the page's scenario requests refuse, each with its words.
  const base = new URL(page.url());
  const ask = (where, body) => fetch(new URL(`${where}&token=${base.searchParams.get('token')}`, base),
    body === undefined ? {} : { method: 'POST', body }).then(async (r) => [r.status, await r.text()]);
  for (const [what, where, body, status, words] of [
    ['a scenario past the size limit', '/api/parse?m=0', 'update\n'.repeat(10000), 413, ''],
    ['a file with a NUL byte', '/api/parse?m=0', 'update\n\0', 422, 'NUL'],
    ['an expect frame step to play', '/api/play?m=0', 'update\nexpect frame x.png', 422, 'gaugebench run does'],
    ['a step line past its limit', '/api/play?m=0', 'set 1 ' + '1'.repeat(2000), 400, 'one line'],
    ['a pick that is no pixel', '/api/saved?m=0&pixels=1,x', undefined, 400, 'X,Y pairs'],
    ['a pick outside the frame', '/api/saved?m=0&pixels=100,0', undefined, 422, 'outside the 100 x 205 frame'],
  ]) {
    const [got, text] = await ask(where, body);
    check(got === status && text.includes(words), `${what} is refused (${got}: ${text.trim().slice(0, 120)})`);
  }

  // The bench's parser reads the file and says where it is wrong.
  await load(page, 'bad.scn', 'update\nset 200\n');
  const bad = await page.evaluate(() => [window.gaugeView.scenario.error, document.getElementById('scenario-about').textContent]);
  check(bad[0].startsWith('bad.scn:2: ') && bad[1] === bad[0], `a bad line is shown as FILE:LINE: what (${bad[0]})`);

  await load(page, 'big.scn', 'update\n'.repeat(10000));
  const big = await page.evaluate(() => window.gaugeView.scenario.error);
  check(big === 'big.scn: larger than the 64 KiB the page takes', `a file too large for the page is said so (${big})`);

  // The upper lamp lit by a click: one expect pixel holds, one fails; the
  // expect frame step's PNG is for gaugebench run to judge.
  const good = await load(page, 'lamp.scn', [
    '# a lamp lit', 'click 25 25', 'update', 'expect pixel 10 10 2878FF', 'expect hidden 4096 no',
    'expect pixel 10 10 000000', 'expect frame lamp.png', ''].join('\n'));
  check((await page.$$('#scenario-steps li')).length === 6, 'the page lists the six steps');

  // Step by step from a fresh module, then the rest all at once.
  for (let i = 1; i <= 3; ++i) {
    await page.click('#scenario-step');
    await playedTo(page, i);
  }
  const stepped = await marks(page);
  check(stepped[2].mark === 'pass' && stepped[3].mark === '', `Step runs one step at a time (${JSON.stringify(stepped.slice(0, 4))})`);
  await page.click('#scenario-all');
  await playedTo(page, 6);
  const all = await marks(page);
  const shown = await page.$$eval('#scenario-steps li', (li) => li.map((l) => [l.className, l.textContent]));
  check(all[3].mark === 'pass' && shown[3][0] === 'pass' && shown[3][1].startsWith('✓'), `the holding expect is marked passed (${shown[3]})`);
  check(all[4].mark === 'fail' && shown[4][0] === 'fail' && shown[4][1].includes('pixel 10,10 is 2878ff, expected 000000'),
    `the failing expect is marked failed with its words (${shown[4]})`);
  check(all[5].mark === 'unjudged', `the expect frame step is left to gaugebench run (${shown[5]})`);

  // The page's verdicts are run's: every failure run reports is marked so.
  const run = spawnSync(wineRun, [bench, 'run', module, good], { encoding: 'utf8' });
  const said = run.stdout + run.stderr;
  const runFailed = new Set([...said.matchAll(/lamp\.scn:(\d+): /g)].map((m) => Number(m[1])));
  const pageFailed = new Set(all.filter((s) => s.mark === 'fail').map((s) => s.line));
  const frameLine = all[5].line;
  check(run.status === 1 && [...pageFailed].every((l) => runFailed.has(l) && said.includes(`lamp.scn:${l}: ${all.find((s) => s.line === l).why}`)) &&
    [...runFailed].every((l) => pageFailed.has(l) || l === frameLine),
  `gaugebench run fails the same steps with the same words (${[...runFailed]} vs ${[...pageFailed]})`);

  // Pixels picked on the stage, not clicked into the gauge, and the frame,
  // saved as a pair that gaugebench run holds.
  await page.click('#pick');
  await clickGauge(page, 10, 10);
  await clickGauge(page, 50, 150);
  await page.click('#pick');
  const picks = await page.evaluate(() => window.gaugeView.scenario.picks.map((p) => p.join()));
  check(picks.join(' ') === '10,10 50,150', `pick mode picks the pixels clicked (${picks})`);
  const canvas = await page.evaluate(() => {
    const d = document.getElementById('gauge').getContext('2d').getImageData(50, 150, 1, 1).data;
    return [d[0], d[1], d[2]].map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase();
  });
  await page.click('#with-frame');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save');
  const scn = path.join(downloads, 'thrustlamp.scn');
  const png = path.join(downloads, 'thrustlamp.png');
  check(await downloaded(scn) && await downloaded(png), 'Save downloads thrustlamp.scn and thrustlamp.png');
  if (fs.existsSync(scn) && fs.existsSync(png)) {
    const text = fs.readFileSync(scn, 'utf8');
    check(/^click 25 25$/m.test(text) && !/^click 10 10$/m.test(text) && !/^click 50 150$/m.test(text),
      'the recording holds the played click and none of the picks');
    check(/^expect pixel 10 10 2878FF$/m.test(text) && new RegExp(`^expect pixel 50 150 ${canvas}$`, 'm').test(text) &&
      /^expect frame thrustlamp\.png$/m.test(text), `the scenario expects the picked pixels as the page shows them and the frame`);
    const held = spawnSync(wineRun, [bench, 'run', module, scn], { encoding: 'utf8' });
    check(held.status === 0, `gaugebench run holds the saved pair (${held.status}: ${(held.stdout + held.stderr).trim()})`);
    // The PNG is the frame's own: another frame's fails the step.
    fs.copyFileSync(png, path.join(work, 'thrustlamp.png'));
    fs.writeFileSync(path.join(work, 'thrustlamp.scn'), text.replace(/^click 25 25$/m, ''));
    const other = spawnSync(wineRun, [bench, 'run', module, path.join(work, 'thrustlamp.scn')], { encoding: 'utf8' });
    check(other.status === 1 && /thrustlamp\.png/.test(other.stdout + other.stderr), 'without the click the saved frame no longer holds');
  }
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
} finally {
  await browser.close();
  if (server) server.kill();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
