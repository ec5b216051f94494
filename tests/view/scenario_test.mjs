// Scenarios in gaugebench view's page: loaded, played with a mark on each
// expect step as gaugebench run judges it, and saved with expect pixel and
// expect frame steps that gaugebench run then holds. Waits are on conditions.
// usage: node scenario_test.mjs WINE_RUN GAUGEBENCH MODULE WORK_DIR SOUND_MODULE
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  clickGauge, downloaded, downloadInto, finish, freshFolder, launchBrowser, newPage, startView as startView_, tally,
} from './harness.mjs';

const [wineRun, bench, module, work, soundModule] = process.argv.slice(2);
freshFolder(work);

const results = tally();
const check = results.check;

const startView = async (args) => (await startView_([wineRun, bench], args)).url;
const browser = await launchBrowser();
const timeout = 8000;

// Loads a scenario (written from `text`, or as it is) and PNGs beside it.
async function load(page, name, text, pngs = []) {
  const file = path.resolve(work, name);
  if (text !== null) fs.writeFileSync(file, text);
  await page.evaluate(() => { window.gaugeView.scenario.name = ''; });
  await (await page.$('#scenario-file')).uploadFile(file, ...pngs);
  await page.waitForFunction((n) => window.gaugeView.scenario.name === n, { timeout }, path.basename(name));
  return file;
}

async function playAll(page) {
  const n = await page.evaluate(() => window.gaugeView.scenario.steps.length);
  await page.click('#scenario-all');
  await playedTo(page, n);
  return marks(page);
}

// The lines gaugebench run fails, and whether the page failed the same
// with the same words (the page leaves out the steps it did not judge).
function sameAsRun(file, marked) {
  const run = spawnSync(wineRun, [bench, 'run', module, file], { encoding: 'utf8' });
  const said = run.stdout + run.stderr;
  const name = path.basename(file).replace('.', '\\.');
  const runFailed = new Set([...said.matchAll(new RegExp(`${name}:(\\d+): `, 'g'))].map((m) => Number(m[1])));
  const pageFailed = marked.filter((s) => s.mark === 'fail');
  const unjudged = new Set(marked.filter((s) => s.mark === 'unjudged').map((s) => s.line));
  const same = pageFailed.every((s) => said.includes(`${path.basename(file)}:${s.line}: ${s.why}`)) &&
    [...runFailed].every((l) => pageFailed.some((s) => s.line === l) || unjudged.has(l));
  return [same && run.status === (runFailed.size ? 1 : 0), `run fails ${[...runFailed]}, the page ${pageFailed.map((s) => s.line)}`];
}

const playedTo = (page, n) =>
  page.waitForFunction((n) => !window.gaugeView.scenario.busy && window.gaugeView.scenario.next >= n, { timeout }, n);

const marks = (page) => page.evaluate(() => window.gaugeView.scenario.steps.map((s) => ({ line: s.line, expect: s.expect, mark: s.mark, why: s.why })));


try {
  const page = await newPage(browser, { width: 1280, height: 900 });
  const address = await startView([module]);
  await page.goto(address);
  await page.waitForFunction(() => window.gaugeView && window.gaugeView.frames > 0, { timeout });

  // What the page's scenario requests refuse, each with its words.
  const base = new URL(address);
  const ask = (where, body) => fetch(new URL(`${where}&token=${base.searchParams.get('token')}`, base),
    body === undefined ? {} : { method: 'POST', body, headers: { Origin: base.origin } }).then(async (r) => [r.status, await r.text()]);
  for (const [what, where, body, status, words] of [
    ['a scenario past the size limit', '/api/parse?m=0', 'update\n'.repeat(10000), 413, ''],
    ['a file with a NUL byte', '/api/parse?m=0', 'update\n\0', 422, 'NUL'],
    ['an expect frame step without its PNG', '/api/play?m=0', 'update\nexpect frame x.png', 422, "has no reference 'x.png'"],
    ['a reference by a path', '/api/reference?m=0&name=../x.png', 'png', 422, 'plain file name'],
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
  const all = await playAll(page);
  const shown = await page.$$eval('#scenario-steps li', (li) => li.map((l) => [l.className, l.textContent]));
  check(all[3].mark === 'pass' && shown[3][0] === 'pass' && shown[3][1].startsWith('✓'), `the holding expect is marked passed (${shown[3]})`);
  check(all[4].mark === 'fail' && shown[4][0] === 'fail' && shown[4][1].includes('pixel 10,10 is 2878ff, expected 000000'),
    `the failing expect is marked failed with its words (${shown[4]})`);
  check(all[5].mark === 'unjudged' && all[5].why.includes('load lamp.png'), `an expect frame step without its PNG is left to gaugebench run (${shown[5]})`);
  const [same, how] = sameAsRun(good, all);
  check(same, `gaugebench run fails the same steps with the same words (${how})`);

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
  await downloadInto(page, downloads);
  await page.click('#save');
  const scn = path.join(downloads, 'thrustlamp.scn');
  const png = path.join(downloads, 'thrustlamp.png');
  check(await downloaded(scn, timeout) && await downloaded(png, timeout), 'Save downloads thrustlamp.scn and thrustlamp.png');
  if (fs.existsSync(scn) && fs.existsSync(png)) {
    const text = fs.readFileSync(scn, 'utf8');
    check(/^click 25 25$/m.test(text) && !/^click 10 10$/m.test(text) && !/^click 50 150$/m.test(text),
      'the recording holds the played click and none of the picks');
    check(/^expect pixel 10 10 2878FF$/m.test(text) && new RegExp(`^expect pixel 50 150 ${canvas}$`, 'm').test(text) &&
      /^expect frame thrustlamp\.png$/m.test(text), `the scenario expects the picked pixels as the page shows them and the frame`);
    const held = spawnSync(wineRun, [bench, 'run', module, scn], { encoding: 'utf8' });
    check(held.status === 0, `gaugebench run holds the saved pair (${held.status}: ${(held.stdout + held.stderr).trim()})`);
    // Loaded back with its PNG, the page judges the frame too.
    await load(page, scn, null, [png]);
    const again = await playAll(page);
    check(again.length > 10 && again.every((s) => s.mark === (s.expect ? 'pass' : '')),
      `the saved pair loaded back holds in the page, its frame too (${JSON.stringify(again.filter((s) => s.mark !== (s.expect ? 'pass' : '')))})`);
    // Without the click, the frame and the lit pixel fail, as run says.
    fs.copyFileSync(png, path.join(work, 'thrustlamp.png'));
    await load(page, 'thrustlamp.scn', text.replace(/^click 25 25$/m, ''), [path.join(work, 'thrustlamp.png')]);
    const unlit = await playAll(page);
    const frameMark = unlit.at(-1);
    check(frameMark.mark === 'fail' && /^expect frame/.test(await page.evaluate(() => window.gaugeView.scenario.steps.at(-1).text)),
      `without the click the page fails the expect frame step (${frameMark.why})`);
    const picture = await page.waitForFunction(() => {
      const f = document.querySelectorAll('#scenario-steps li:last-child figure');
      const img = f.length === 1 && f[0].querySelector('img');
      return img && img.complete && [img.naturalWidth, img.naturalHeight, f[0].querySelector('figcaption').textContent].join();
    }, { timeout }).then((h) => h.jsonValue(), () => '');
    check(picture === '100,205,thrustlamp.diff.png', `the failed frame shows where it differs (${picture})`);
    const [held2, how2] = sameAsRun(path.join(work, 'thrustlamp.scn'), unlit);
    check(held2 && unlit.filter((s) => s.mark === 'fail').length >= 2, `and gaugebench run fails the same steps with the same words (${how2})`);
  }

  // An expect sound step hears the steps since the last expect sound, one
  // step at a time as well as all at once: the second finds silence.
  const switchPage = await newPage(browser);
  await switchPage.goto(await startView([soundModule]));
  await switchPage.waitForFunction(() => window.gaugeView && window.gaugeView.frames > 0, { timeout });
  await load(switchPage, 'heard.scn', 'click 20 30\nexpect sound CLICK played\nupdate\nexpect sound CLICK played\n');
  for (let i = 1; i <= 4; ++i) {
    await switchPage.click('#scenario-step');
    await playedTo(switchPage, i);
  }
  const heard = await marks(switchPage);
  const whole = await playAll(switchPage);
  const want = ['pass', 'fail'];
  check([heard[1].mark, heard[3].mark].join() === want.join() && [whole[1].mark, whole[3].mark].join() === want.join() &&
    /was not played in the steps since the last expect sound; the gauge made no sound/.test(heard[3].why),
    `expect sound hears only the steps since the last, step by step (${heard[1].mark}, ${heard[3].mark}: ${heard[3].why}) and whole (${whole[1].mark}, ${whole[3].mark})`);
  // And counts: played N is exactly N, and silence holds where none came.
  await load(switchPage, 'counted.scn', 'click 20 30\nexpect sound CLICK played 1\nupdate\nexpect silence\nclick 20 30\nexpect silence\n');
  const counted = await playAll(switchPage);
  check(counted.map((s) => s.mark).join() === ',pass,,pass,,fail' && /a sound was played in the steps since the last expect sound or silence; the gauge played CLICK 1 time/.test(counted[5].why),
    `expect sound played N and expect silence count as run does (${counted.map((s) => s.mark).join()}: ${counted[5] && counted[5].why})`);
  await switchPage.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
