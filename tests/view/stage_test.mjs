// The view's stage in a real browser: a layout that holds still, the zoom
// that fits, see-through pixels, the inspector, the keys and the URL's
// fragment. Every wait is on a condition, never a fixed time.
// usage: node stage_test.mjs WINE_RUN GAUGEBENCH MODULE_DIR WORK_DIR [SCREENSHOT [FIGURE]]
// The screenshot is held loosely to FIGURE, the one docs/ shows.
import fs from 'node:fs';
import path from 'node:path';
import { finish, freshFolder, launchBrowser, newPage, shotLike, startView as startView_, tally } from './harness.mjs';

const [wineRun, bench, modules, work, screenshot, figure] = process.argv.slice(2);
freshFolder(work);

const results = tally();
const check = results.check;

// Starts gaugebench view and resolves with the address its first line gives.
const startView = async (args) => (await startView_([wineRun, bench], args)).url;
const browser = await launchBrowser();
const timeout = 8000;
const shown = (page) => page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state?.elements, { timeout });
const until = (page, f, ...args) => page.waitForFunction(f, { timeout }, ...args).then(() => true, () => false);

// The boxes of the page's parts that must hold still while the clock runs:
// the columns and the stage by place and width (the log grows down), every
// control by its whole box.
const boxes = (page) => page.evaluate(() => {
  const text = (e, whole, i) => {
    const r = e.getBoundingClientRect();
    return `${e.id || e.tagName.toLowerCase() + ' ' + i} at ${r.x},${r.y} ${r.width}` + (whole ? `x${r.height}` : '');
  };
  return [...[...document.querySelectorAll('#stage-panel, #controls, #events, #stage')].map((e, i) => text(e, false, i)),
    ...[...document.querySelectorAll('#controls > *, #stage-panel .bar, #events > .row')].map((e, i) => text(e, true, i))];
});

try {
  const url = await startView([path.join(modules, 'thrustlamp.gau'), path.join(modules, 'flipswitch.gau'),
    path.join(modules, 'frostpane.gau')]);
  const page = await newPage(browser, { width: 1280, height: 760 });

  // A link with a fragment opens that view.
  await page.goto(url + '#m=1&zoom=3&bg=checker&outline=1');
  await shown(page);
  const opened = await page.evaluate(() => [document.querySelector('#modules .current')?.dataset.index,
    document.getElementById('zoom').value, document.getElementById('background').value,
    document.getElementById('outline').checked, document.getElementById('stage').className]);
  check(opened.join() === '1,3,checker,true,bg-checker', `the fragment's module, zoom, background and outline are shown (${opened})`);
  const scale = await page.evaluate(() => document.getElementById('gauge').getBoundingClientRect().width / document.getElementById('gauge').width);
  check(scale === 3, `zoom 3 draws each pixel 3 wide (${scale})`);

  // Changes go into the fragment, and a reload returns to them.
  await page.select('#zoom', '5');
  await page.select('#background', 'colour');
  await page.click('#outline');
  await page.click('#modules button[data-index="2"]');
  await shown(page);
  const hash = await page.evaluate(() => location.hash);
  check(hash === '#m=2&zoom=5&bg=3a6ea5&outline=0', `the fragment follows the view (${hash})`);
  await page.reload();
  await shown(page);
  const back = await page.evaluate(() => [document.querySelector('#modules .current')?.dataset.index,
    document.getElementById('zoom').value, document.getElementById('background').value,
    document.getElementById('outline').checked, getComputedStyle(document.getElementById('stage')).backgroundColor]);
  check(back.join() === '2,5,colour,false,rgb(58, 110, 165)', `a reload returns to the same view (${back})`);

  // A link followed within the page changes the view as well.
  await page.evaluate(() => { location.hash = '#m=1&zoom=2&bg=grey&outline=1'; });
  const linked = await until(page, () => document.querySelector('#modules .current')?.dataset.index === '1' &&
    window.gaugeView.state?.elements && window.gaugeView.zoom === 2 && document.getElementById('stage').className === 'bg-grey' &&
    document.getElementById('outline').checked);
  check(linked, 'a fragment changed in the page shows its module, zoom, background and outline');

  // frostpane at fit stays inside a 1920x1080 window.
  await page.click('#modules button[data-index="2"]');
  await shown(page);
  await page.setViewport({ width: 1920, height: 1080 });
  await page.select('#zoom', 'fit');
  const fit = await page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    return { right: r.right, bottom: r.bottom + window.scrollY, zoom: window.gaugeView.zoom, width: r.width };
  });
  check(fit.right <= 1920 && fit.bottom <= 1080 && fit.zoom > 0 && fit.width > 0,
    `frostpane at fit lies within 1920x1080 (right ${fit.right}, bottom ${fit.bottom}, zoom ${fit.zoom})`);

  // See-through: the frame's pure black is transparent on the stage, every
  // other pixel as drawn; thrustlamp has both.
  await page.click('#modules button[data-index="0"]');
  await shown(page);
  await page.select('#zoom', '2');
  await page.select('#background', 'grey');
  await page.$eval('#outline', (o) => { if (o.checked) o.click(); });
  const clip = await (await page.$('#gauge')).boundingBox();
  const shot = await page.screenshot({ clip, encoding: 'base64' });
  const through = await page.evaluate(async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const g = document.getElementById('gauge');
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const cx = c.getContext('2d');
    cx.drawImage(img, 0, 0);
    const seen = cx.getImageData(0, 0, c.width, c.height).data;
    const frame = g.getContext('2d').getImageData(0, 0, g.width, g.height).data;
    let black = 0, wrong = 0, first = '';
    for (let y = 0; y < g.height; ++y)
      for (let x = 0; x < g.width; ++x) {
        const i = (y * g.width + x) * 4, j = ((2 * y + 1) * c.width + 2 * x + 1) * 4;
        const isBlack = frame[i] === 0 && frame[i + 1] === 0 && frame[i + 2] === 0;
        black += isBlack;
        const want = isBlack ? [128, 128, 128] : [frame[i], frame[i + 1], frame[i + 2]];
        if (want.some((v, k) => v !== seen[j + k])) {
          if (!wrong) first = `${x},${y} shows ${[...seen.slice(j, j + 3)]} for ${[...frame.slice(i, i + 3)]}`;
          ++wrong;
        }
      }
    return { black, wrong, all: frame.length / 4, size: [c.width, c.height], first };
  }, shot);
  check(through.black > 0 && through.black < through.all && through.wrong === 0,
    `over grey, the ${through.black} black pixels of ${through.all} show grey, the others as drawn (${through.wrong} wrong ${through.first})`);

  // The layout holds still while the clock runs: flipswitch, at fit, with the log filling.
  await page.setViewport({ width: 1280, height: 760 });
  await page.click('#modules button[data-index="1"]');
  await shown(page);
  // A button clicked last keeps the focus: Space is still the clock's, once.
  await page.click('#update');
  const still = await boxes(page);
  const tick0 = await page.evaluate(() => window.gaugeView.tick);
  await page.keyboard.press('Space');
  const ran = await until(page, (t) => window.gaugeView.tick >= t + 36 && document.getElementById('rate').textContent !== '0', tick0);
  check(ran, 'Space runs the clock');
  const moving = await boxes(page);
  const moved = still.flatMap((b, i) => (b === moving[i] ? [] : [`${b} -> ${moving[i]}`]));
  check(moved.length === 0, `nothing moves while the clock runs for 36 ticks (${moved.join('; ') || still.length + ' boxes held'})`);
  await page.keyboard.press('Space');
  check(await until(page, () => document.getElementById('run').textContent === 'Run'), 'Space again pauses it');

  // A banner takes a row of its own above the stage's controls: only the
  // stage's own column may make room for it, and it covers nothing.
  const outside = () => page.evaluate(() => [...document.querySelectorAll('#controls, #events, #controls > *, #events > .row')]
    .map((e, i) => { const r = e.getBoundingClientRect(); return `${e.id || e.tagName.toLowerCase() + ' ' + i} at ${r.x},${r.y} ${r.width}x${r.height}`; }));
  const calmOutside = await outside();
  await page.type('#step', 'frob');
  await page.keyboard.press('Enter');
  const banner = await until(page, () => !document.getElementById('error').hidden);
  const pushed = (await outside()).flatMap((b, i) => (b === calmOutside[i] ? [] : [`${b} <- ${calmOutside[i]}`]));
  const covers = await page.evaluate(() => {
    const e = document.getElementById('error').getBoundingClientRect();
    return ['#stage-panel .bar', '#stage'].filter((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return !(e.bottom <= r.top || r.bottom <= e.top || e.right <= r.left || r.right <= e.left);
    });
  });
  check(banner && pushed.length === 0 && covers.length === 0,
    `the error banner moves nothing beside the stage and covers nothing (${[...pushed, ...covers].join('; ') || 'shown: ' + banner})`);
  await page.$eval('#step', (f) => f.blur());

  // The other keys, each its step; none while typing in a field.
  const tick = await page.evaluate(() => window.gaugeView.tick);
  await page.keyboard.press('+');
  check(await until(page, (t) => window.gaugeView.tick === t + 1, tick), '+ adds a tick');
  // (A tick may join the recording's run of the clock's steps: no new line.)
  const lines = await page.evaluate(() => window.gaugeView.lines);
  await page.keyboard.press('.');
  check(await until(page, (n) => window.gaugeView.lines >= n + 2, lines), '. does an update (its line and frame recorded)');
  await page.click('#filter');
  await page.keyboard.type('+.');
  const typed = await page.evaluate(() => [window.gaugeView.tick, document.getElementById('filter').value]);
  check(typed.join() === `${tick + 1},+.`, `keys typed into the filter stay there (${typed})`);
  await page.$eval('#filter', (f) => { f.value = ''; f.dispatchEvent(new Event('input')); f.blur(); });
  await page.keyboard.press('?');
  check(await page.$eval('#key-list', (e) => !e.hidden && e.textContent.includes('Space')), '? shows the list of keys');
  await page.keyboard.press('Escape');
  const reloads = await page.evaluate(() => (window.gaugeView.reload ? window.gaugeView.reload.count : 0));
  await page.keyboard.press('r');
  check(await until(page, (n) => window.gaugeView.reload && window.gaugeView.reload.count > n && window.gaugeView.reload.ok, reloads),
    'r reloads the module file, the recording replayed');

  // The inspector lists every element and click area of the state.
  const state = await page.evaluate(() => window.gaugeView.state);
  const rows = await page.$$eval('#elements tbody tr', (r) => r.map((tr) => [...tr.cells].map((c) => c.textContent)));
  const want = state.elements.map((e, i) => [String(i), e.kind, String(e.image), e.kind === 'icon' ? String(e.state) : '',
    e.hidden ? 'hidden' : '', `${e.x},${e.y} ${e.width}x${e.height}`]);
  check(JSON.stringify(rows) === JSON.stringify(want), `the inspector lists the ${want.length} elements with kind, image, state, hidden and box`);
  const areaRows = await page.$$eval('#click-areas tbody tr', (r) => r.map((tr) => [...tr.cells].map((c) => c.textContent)));
  check(areaRows.length === state.areas.length && areaRows.length > 0 &&
    areaRows.every((r, i) => {
      const a = state.areas[i];
      return a.handler_offset > 0 && r[2] === 'module + 0x' + a.handler_offset.toString(16).padStart(4, '0') &&
        a.events === 'left' && r[3] === 'left (0x20000000)';
    }),
    `the click areas are listed with box, the handler's place in the module and the events by name (${areaRows.map((r) => r.join(' ')).join('; ')})`);

  // Pointing at an entry outlines its box on the stage.
  const last = state.elements.length - 1;
  await page.hover(`#elements tbody tr:nth-child(${last + 1})`);
  const outlined = await page.evaluate((e) => {
    const c = document.getElementById('mark').getContext('2d');
    const corner = c.getImageData(e.x, e.y, 1, 1).data[3];
    const inside = e.width > 2 && e.height > 2 ? c.getImageData(e.x + 1, e.y + 1, 1, 1).data[3] : 0;
    return [corner, inside];
  }, state.elements[last]);
  check(outlined[0] === 255 && outlined[1] === 0, `pointing at element ${last} outlines its box (${outlined})`);

  // Pointing at the stage names the topmost element there and the pixel's colour.
  const area = state.areas[0];
  const [px, py] = [area.x + (area.width >> 1), area.y + (area.height >> 1)];
  const box = await (await page.$('#gauge')).boundingBox();
  const z = await page.evaluate(() => window.gaugeView.zoom);
  await page.mouse.move(box.x + (px + 0.5) * z, box.y + (py + 0.5) * z);
  const under = await page.evaluate(() => [window.gaugeView.under, document.getElementById('where').textContent]);
  const pixelColour = await page.evaluate((x, y) => {
    const d = document.getElementById('gauge').getContext('2d').getImageData(x, y, 1, 1).data;
    return d[0] || d[1] || d[2] ? '#' + [...d].slice(0, 3).map((v) => v.toString(16).padStart(2, '0')).join('') : 'see-through';
  }, px, py);
  const e = state.elements[under[0]?.element];
  const above = state.elements.slice((under[0]?.element ?? 0) + 1)
    .filter((o) => !o.hidden && !(o.kind === 'icon' && o.state < 0) && px >= o.x && py >= o.y && px < o.x + o.width && py < o.y + o.height);
  check(e && px >= e.x && py >= e.y && px < e.x + e.width && py < e.y + e.height && above.length === 0 &&
    under[0].colour === pixelColour && under[1].includes(`${e.kind} ${e.image}`) && under[1].includes(pixelColour),
    `the stage names the element under the pointer and its colour (${under[1]})`);

  if (screenshot) {
    await page.$eval('#step', (e) => { e.value = ''; });
    await page.click('#outline');
    await page.select('#background', 'checker');
    await page.hover(`#elements tbody tr:nth-child(${last + 1})`);
    await shotLike(browser, page, screenshot, figure, check, timeout, ['#log']);
  }
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
