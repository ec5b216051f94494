// Scenarios at hand: the page lists the .scn files beside the module and in
// its gauges/ folder (and the --scenario given, first), one click plays one
// with its expect steps marked (an expect frame judged against the PNG
// beside it), and the --scenario given is played again after each reload.
// usage: node at_hand_test.mjs GAUGEBENCH MODULE_DIR WORK_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { begin, finish, newPage, startView } from './harness.mjs';

const [bench, modules, work] = process.argv.slice(2);
const timeout = 30000;
const { results, check, browser } = await begin(work, timeout);

// The panel once it has played `name` through, after `since` plays.
const played = (page, name) => page.waitForFunction((n) => {
  const sc = window.gaugeView.scenario;
  return sc.name === n && !sc.busy && sc.steps.length && sc.next >= sc.steps.length &&
    { marks: sc.steps.filter((s) => s.expect).map((s) => s.mark), error: sc.error };
}, { timeout }, name).then((h) => h.jsonValue(), () => null);

function replace(file, from) {
  fs.copyFileSync(from, `${file}.part`);
  fs.renameSync(`${file}.part`, file);
}

try {
  // A project as the author has it: dist/lamp.gau built from gauges/lamp/.
  const project = path.join(work, 'project');
  const dist = path.join(project, 'dist');
  const own = path.join(project, 'gauges', 'lamp');
  fs.mkdirSync(dist, { recursive: true });
  fs.mkdirSync(own, { recursive: true });
  const thrust = path.join(modules, 'thrustlamp.gau');
  const lamp = path.join(dist, 'lamp.gau');
  fs.copyFileSync(thrust, lamp);
  fs.writeFileSync(path.join(dist, 'near.scn'), '# beside the module, with an expectation that fails\nset 163 0\nupdate\nexpect state 8192 5\n');
  // The reference of an expect frame step, drawn by run.
  const frames = path.join(work, 'frames');
  fs.writeFileSync(path.join(work, 'draw.scn'), 'set 163 -2000\nupdate\nframe lit\n');
  const drawn = spawnSync(bench, ['run', thrust, path.join(work, 'draw.scn'), '--frames', frames], { encoding: 'utf8' });
  fs.copyFileSync(path.join(frames, '001.png'), path.join(own, 'lit.png'));
  fs.writeFileSync(path.join(own, 'preview.scn'), '# lit by the value\nset 163 -2000\nupdate\nexpect state 8192 0\nexpect frame lit.png\n');
  const given = path.join(work, 'given.scn');
  fs.writeFileSync(given, '# both lamps lit\nset 163 -2500\nupdate\nexpect state 8192 0\n');

  const server = await startView([bench], [lamp, '--scenario', given], { seconds: 30 });
  const page = await newPage(browser, { width: 1280, height: 900 });
  await page.goto(server.url);
  const listed = await page.waitForFunction(() => window.gaugeView.atHand?.length &&
    document.querySelectorAll('#scenario-list button').length === window.gaugeView.atHand.length &&
    window.gaugeView.atHand.map((f) => `${f.name} ${f.folder}${f.again ? ' again' : ''}`), { timeout }).then((h) => h.jsonValue(), () => []);
  const givenFolder = `${path.basename(path.dirname(work))}/${path.basename(work)}`;
  check(drawn.status === 0 && listed.join(', ') === `given.scn ${givenFolder} again, near.scn project/dist, preview.scn gauges/lamp`,
  `the page lists the --scenario given, the .scn beside the module and those of its gauges/ folder (${listed.join(', ')})`);

  // One click plays one, each expect step marked; the frame against its PNG.
  await page.click('#scenario-list button[data-index="2"]');
  const preview = await played(page, 'preview.scn');
  check(preview && preview.marks.join() === 'pass,pass', `a click plays preview.scn, its expect frame judged against the PNG beside it (${JSON.stringify(preview)})`);
  await page.click('#scenario-list button[data-index="1"]');
  const near = await played(page, 'near.scn');
  check(near && near.marks.join() === 'fail', `a failing expectation is marked failed (${JSON.stringify(near)})`);

  // A reload plays the --scenario given again, with its marks.
  replace(lamp, path.join(modules, 'hatchlamp.gau'));
  await page.waitForFunction(() => window.gaugeView.reload?.count >= 1, { timeout });
  const again = await played(page, 'given.scn');
  check(again && again.marks.length === 1 && ['pass', 'fail'].includes(again.marks[0]),
    `after a reload the --scenario given is played again and its results shown (${JSON.stringify(again)})`);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
