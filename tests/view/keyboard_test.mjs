// The page from the keyboard and for a screen reader: the click areas as
// buttons, one an event of the area's mask, reached by Tab and clicked by
// Enter; inspector rows that take the focus and outline their element;
// a label on every input; words and placeholders at 4.5:1 at least; and
// banners that are announced.
// usage: node keyboard_test.mjs GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
import path from 'node:path';
import { begin, finish, newPage, startView } from './harness.mjs';

const [bench, modules, fixtures, work] = process.argv.slice(2);
const timeout = 15000;
const { results, check, browser, until } = await begin(work, timeout);

// Whether the inspector's outline canvas has anything drawn on the box's edge.
const outlined = (page, box) => page.evaluate((b) => {
  const m = document.getElementById('mark');
  return m.getContext('2d').getImageData(b.x, b.y, 1, 1).data[3] > 0;
}, box);

// Every text the page shows against what lies behind it: WCAG's contrast
// ratio of each element's own words, and of each placeholder, the worst
// ones named.
const contrasts = (page) => page.evaluate(() => {
  const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
  const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
    .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const behind = (e) => {
    for (let x = e; x; x = x.parentElement) {
      const c = rgb(getComputedStyle(x).backgroundColor);
      if (c.length === 3 || c[3] > 0) return c;
    }
    return rgb(getComputedStyle(document.documentElement).backgroundColor);
  };
  const ratio = (fg, bg) => { const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x); return (a + 0.05) / (b + 0.05); };
  const out = [];
  for (const e of document.querySelectorAll('body *')) {
    if (!e.getClientRects().length || getComputedStyle(e).visibility === 'hidden') continue;
    const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
    if (own) out.push([`${e.tagName.toLowerCase()}#${e.id}.${e.className} "${e.textContent.trim().slice(0, 20)}"`, ratio(rgb(getComputedStyle(e).color), behind(e))]);
    if (e.placeholder) out.push([`placeholder of #${e.id}`, ratio(rgb(getComputedStyle(e, '::placeholder').color), behind(e))]);
  }
  return out.sort((a, b) => a[1] - b[1]);
});

try {
  const server = await startView([bench], [path.join(fixtures, 'mouse_events.gau'), path.join(modules, 'thrustlamp.gau')], { seconds: 30 });
  const page = await newPage(browser, { width: 1280, height: 900 });
  await page.goto(server.url);
  await until(page, () => window.gaugeView.frames > 0 && window.gaugeView.state?.areas?.length &&
    document.querySelectorAll('#area-buttons button').length);

  // A button for each event each area's mask takes, no more.
  const areas = await page.evaluate(() => window.gaugeView.state.areas);
  const buttons = await page.$$eval('#area-buttons button', (b) => b.map((x) => [x.dataset.area, x.dataset.event]));
  const want = areas.flatMap((a) => a.events.split(' ').map((e) => [String(a.index), e]));
  check(JSON.stringify(buttons) === JSON.stringify(want) && want.some(([, e]) => e === 'right'),
    `each click area has a button for each event of its mask (${JSON.stringify(buttons)})`);

  // Tab reaches them, focus outlines the area, Enter clicks with that event.
  await page.focus('#zoom');
  let reached = '';
  for (let i = 0; i < 40 && !reached; ++i) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => (document.activeElement.closest('#area-buttons') ? document.activeElement.dataset.event : ''));
  }
  check(reached === 'left', `Tab from the zoom bar reaches the first area's first button (${reached})`);
  check(await outlined(page, areas[0]), 'a focused area button outlines its area on the stage');
  await page.keyboard.press('Tab');
  const event = await page.evaluate(() => document.activeElement.dataset.event);
  const lines = await page.evaluate(() => window.gaugeView.lines);
  await page.keyboard.press('Enter');
  const keyed = await until(page, (n) => window.gaugeView.lines > n && window.gaugeView.state.keys.some((k) => k.event === 1000), lines);
  const recorded = await page.evaluate(async () => (await fetch(window.gaugeView.url('/api/scenario'), window.gaugeView.withToken())).text());
  const [x, y] = [areas[0].x + (areas[0].width >> 1), areas[0].y + (areas[0].height >> 1)];
  check(event === 'right' && keyed && recorded.includes(`click ${x} ${y} right`),
    `Enter on the "right" button clicks the area with that event, handler and recording alike (${recorded.trim().split('\n').pop()})`);

  // thrustlamp: Enter on "left" lights the lamp as a click does.
  await page.click('#modules button[data-index="1"]');
  await until(page, () => window.gaugeView.state?.name?.startsWith('TOVEKS') && document.querySelectorAll('#area-buttons button').length);
  await page.focus('#area-buttons button');
  await page.keyboard.press('Enter');
  const lit = await until(page, () => {
    const d = document.getElementById('gauge').getContext('2d').getImageData(10, 10, 1, 1).data;
    return d[0] === 40 && d[1] === 120 && d[2] === 255;
  });
  check(lit, 'Enter on an area button lights the lamp its click lights');

  // The inspector's rows take the focus and outline their element.
  const rows = await page.$$eval('#elements tbody tr', (r) => r.map((x) => x.tabIndex));
  check(rows.length > 0 && rows.every((t) => t === 0), `each inspector row takes the focus (${rows})`);
  const element = await page.evaluate(() => window.gaugeView.state.elements.find((e, i) => i > 0 && !e.hidden) || window.gaugeView.state.elements[0]);
  const index = await page.evaluate((e) => window.gaugeView.state.elements.indexOf(window.gaugeView.state.elements.find((x) => x.x === e.x && x.y === e.y && x.image === e.image)), element);
  await page.focus(`#elements tbody tr:nth-child(${index + 1})`);
  check(await outlined(page, element), `a focused inspector row outlines its element (${element.kind} ${element.image})`);
  await page.$eval('#elements tbody tr', (r) => r.blur());

  // A label on every input, select and text field.
  const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea')]
    .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.getAttribute('aria-labelledby'))
    .map((e) => e.id || e.outerHTML.slice(0, 60)));
  const fields = await page.$$eval('input, select, textarea', (e) => e.length);
  check(unlabelled.length === 0 && fields > 20, `every one of the ${fields} inputs has a label (${unlabelled.join(', ') || 'none without'})`);

  // Contrast, with a banner shown so that its words count too.
  await page.evaluate(() => window.gaugeView.act('frob'));
  await until(page, () => !document.getElementById('error').hidden);
  const low = (await contrasts(page)).filter(([, r]) => r < 4.5);
  check(low.length === 0, `every text and placeholder reads at 4.5:1 or more (${low.slice(0, 5).map(([w, r]) => `${w}: ${r.toFixed(2)}`).join('; ') || 'all do'})`);

  // Banners are announced: alerts for what went wrong, a live region for news.
  const roles = await page.evaluate(() => ['link', 'fault', 'error', 'reloaded', 'progress', 'stage-fault'].map((id) => {
    const e = document.getElementById(id);
    return [id, e.getAttribute('role') === 'alert' || ['polite', 'assertive'].includes(e.getAttribute('aria-live'))];
  }));
  check(roles.every(([, ok]) => ok), `each banner is announced (${roles.filter(([, ok]) => !ok).map(([id]) => id).join(', ') || 'all are'})`);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
