// The page in any window: a viewport meta that a phone honours, the columns
// stacked below 900 px with the gauge first, no sideways scroll from 360 px
// up, and the fit zoom filling the width the stage has. A screenshot of
// each width goes to the work folder.
// usage: node layout_test.mjs GAUGEBENCH MODULE_DIR WORK_DIR
import path from 'node:path';
import { begin, finish, newPage, startView } from './harness.mjs';

const [bench, modules, work] = process.argv.slice(2);
const timeout = 15000;
const { results, check, browser } = await begin(work, timeout);

// The page's layout as the window shows it: its widths, the columns' boxes
// and the stage's zoom.
const layout = (page) => page.evaluate(() => {
  const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { x: r.x, y: r.y, right: r.right, bottom: r.bottom }; };
  const g = document.getElementById('gauge');
  return {
    inner: window.innerWidth, scroll: document.documentElement.scrollWidth,
    stage: box('stage-panel'), controls: box('controls'), events: box('events'), inspector: box('inspector'),
    room: document.getElementById('stage-box').clientWidth, shown: g.getBoundingClientRect().width, width: g.width,
    zoom: window.gaugeView.zoom,
  };
});

try {
  // frostpane is the widest gauge, 665 pixels; thrustlamp a narrow one.
  const server = await startView([bench], [path.join(modules, 'frostpane.gau'), path.join(modules, 'thrustlamp.gau')], { seconds: 30 });
  const windows = [
    { width: 360, height: 740, isMobile: true, stacked: true },
    { width: 390, height: 844, isMobile: true, stacked: true, shot: 'layout-390.png' },
    { width: 800, height: 600, stacked: true, shot: 'layout-800.png' },
    { width: 1280, height: 760, stacked: false, shot: 'layout-1280.png' },
  ];
  for (const w of windows) {
    const page = await newPage(browser, { width: w.width, height: w.height, isMobile: !!w.isMobile, hasTouch: !!w.isMobile });
    for (const m of [0, 1]) {
      await page.goto(`${server.url}#m=${m}&zoom=fit`);
      await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state?.elements &&
        document.getElementById('inspector').children.length, { timeout });
      // Let the fit follow the layout the frame made.
      await page.waitForFunction(() => document.getElementById('gauge').getBoundingClientRect().width > 0, { timeout });
      const l = await layout(page);
      const at = `${w.width}x${w.height}, module ${m}`;
      check(l.inner === w.width, `${at}: the page is laid out for the window's own width, not a desktop's (${l.inner})`);
      check(l.scroll <= l.inner, `${at}: no sideways scroll (${l.scroll} wide in ${l.inner})`);
      const stacked = l.stage.bottom <= l.controls.y + 1 && l.controls.bottom <= l.events.y + 1;
      const beside = l.stage.right <= l.controls.x + 1 && l.controls.right <= l.events.x + 1;
      check(w.stacked ? stacked : beside, `${at}: the columns ${w.stacked ? 'stack, the gauge first' : 'stand side by side'} (${JSON.stringify([l.stage, l.controls, l.events])})`);
      // The largest whole zoom that fits the width, or below 1x the width itself.
      const fills = l.shown <= l.room + 0.5 && (l.zoom >= 1 ? l.width * (Math.floor(l.zoom) + 1) > l.room || l.zoom === 8 : l.shown >= l.room * 0.98);
      check(!w.stacked || fills, `${at}: the fit zoom fills the width it has (${l.zoom}x: ${l.shown} of ${l.room})`);
      check(l.inspector.right <= l.inner + 0.5, `${at}: the inspector lies inside the window (right ${l.inspector.right})`);
      if (w.shot && m === 0) await page.screenshot({ path: path.join(work, w.shot), fullPage: true });
    }
    await page.close();
  }
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
