// The live page's speed, driven from Debian's chromium through
// puppeteer-core: a click's latency until its frame is drawn in #gauge, the
// running clock with a new frame of the largest gauge at every update, and
// the Checks panel's first results after the view starts.
// Prints markdown rows for perf/run.sh. Not a test.
// usage: node perf/view_bench.mjs WINE_RUN GAUGEBENCH MODULE_DIR
import { spawn } from 'node:child_process';
import path from 'node:path';
import { launchBrowser } from '../tests/view/harness.mjs';

const [wineRun, bench, modules] = process.argv.slice(2);
const CLICKS = 200;
const CLOCK_SECONDS = 5;

function startView(args) {
  const proc = spawn(wineRun, [bench, 'view', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('gaugebench view printed no address in 20 s')), 20000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(http:\/\/\S+)\r?\n/);
      if (m) { clearTimeout(timer); resolve({ proc, url: m[1] }); }
    });
    proc.on('exit', (c) => reject(new Error(`gaugebench view ended (${c})`)));
  });
}

const quantile = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };

async function measure(browser, format) {
  const started = performance.now();
  const server = await startView([path.join(modules, 'thrustlamp.gau'), path.join(modules, 'frostpane.gau'),
    ...(format === 'png' ? ['--png'] : [])]);
  const page = await browser.newPage();
  await page.setViewport({ width: 1600, height: 900 });
  try {
    // The clicks below are placed for 2x.
    await page.goto(server.url + '#zoom=2');
    await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.zoom === 2, { timeout: 10000 });
    // thrustlamp's checks, run by the server beside the page from its start.
    await page.waitForFunction(() => window.gaugeView.checks?.state === 'done', { timeout: 30000, polling: 5 });
    const checks = performance.now() - started;
    const box = await (await page.$('#gauge')).boundingBox();
    // Each click lights a lamp that ten updates put out again, so every
    // click draws a new frame.
    for (let i = 0; i < CLICKS; ++i) {
      const n = await page.evaluate(() => window.gaugeView.latencies.length);
      await page.mouse.click(box.x + 50, box.y + (i % 2 ? 50 : 262));
      await page.waitForFunction((n) => window.gaugeView.latencies.length > n, { timeout: 5000 }, n);
      await page.evaluate(() => fetch('/api/act?m=0', window.gaugeView.withToken({ method: 'POST', body: 'update 10' })));
    }
    const latencies = await page.evaluate(() => window.gaugeView.latencies);

    // frostpane: while the clock runs, the page flips variable 341 at every
    // update it sees, so that every update has a new frame to push and draw.
    await page.click('#modules button[data-index="1"]');
    await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state, { timeout: 10000 });
    const frame = await page.evaluate(() => [document.getElementById('gauge').width, document.getElementById('gauge').height]);
    // frostpane at 4x: an action that changes what it shows, to its new
    // frame drawn (it has no click area to click).
    await page.evaluate(() => { location.hash = 'm=1&zoom=4'; });
    await page.waitForFunction(() => window.gaugeView.zoom === 4, { timeout: 10000 });
    const actions = await page.evaluate(async (n) => {
      const { act } = window.gaugeView;
      const out = [];
      for (const line of ['set 614 4000', 'named windshield_anti_ice 0', 'named windshield_anti_fog 0']) await act(line);
      for (let i = 0; i < n; ++i) {
        const t0 = performance.now();
        const r = await act(`set 341 ${i % 2 ? 0 : -20}`);
        while (!window.gaugeView.drawn.some(([seq]) => seq >= r.seq)) await new Promise((res) => requestAnimationFrame(res));
        out.push(performance.now() - t0);
      }
      return out;
    }, CLICKS / 2);
    // The clock at fit, as an author keeps the page.
    await page.evaluate(() => { location.hash = 'm=1&zoom=fit'; });
    await page.waitForFunction(() => document.getElementById('zoom').value === 'fit', { timeout: 10000 });
    const result = await page.evaluate(async (seconds) => {
      const act = (line) => fetch('/api/act?m=1', window.gaugeView.withToken({ method: 'POST', body: line }));
      for (const line of ['set 614 4000', 'named windshield_anti_ice 0', 'named windshield_anti_fog 0', 'clock run']) await act(line);
      const v = window.gaugeView;
      await new Promise((r) => setTimeout(r, 500));
      const t0 = performance.now(), tick0 = v.tick, frames0 = v.frames;
      let cold = false, lastTick = v.tick;
      while (performance.now() - t0 < seconds * 1000) {
        if (v.tick !== lastTick) {
          lastTick = v.tick;
          cold = !cold;
          act(`set 341 ${cold ? -20 : 0}`);
        }
        // Not once a browser frame: a flip that waits up to 16 ms for one
        // can miss the next update, and its frame with it.
        await new Promise((r) => setTimeout(r, 2));
      }
      const elapsed = (performance.now() - t0) / 1000;
      const out = { updates: (v.tick - tick0) / elapsed, frames: (v.frames - frames0) / elapsed };
      await act('clock pause');
      return out;
    }, CLOCK_SECONDS);
    return { latencies, actions, frame, checks, ...result };
  } finally {
    await page.close();
    server.proc.kill();
  }
}

const browser = await launchBrowser();
try {
  for (const format of ['rgba', 'png']) {
    const r = await measure(browser, format);
    const p50 = quantile(r.latencies, 0.5), p95 = quantile(r.latencies, 0.95);
    const how = format === 'rgba' ? 'raw RGBA' : 'PNG';
    // Raw RGBA is what the page gets unless --png asks; PNG stands beside it
    // to show why.
    const goal = (text, met) => format === 'rgba' ? `| ${text} | ${met ? 'met' : 'missed'}` : '| — | figure only, beside raw RGBA';
    console.log(`| click to frame drawn in #gauge, thrustlamp, ${how}, 95th percentile of ${r.latencies.length} | ${p95.toFixed(1)} ms | — | — ${goal('33 ms or less (two display frames)', p95 <= 33)}; median ${p50.toFixed(1)} ms |`);
    const a95 = quantile(r.actions, 0.95);
    console.log(`| an action to its new frame drawn, frostpane at 4x, ${how}, 95th percentile of ${r.actions.length} | ${a95.toFixed(1)} ms | — | — ${goal('33 ms or less (two display frames)', a95 <= 33)}; median ${quantile(r.actions, 0.5).toFixed(1)} ms |`);
    if (format === 'rgba') console.log(`| the Checks panel's first results, thrustlamp, from the view's start | ${(r.checks / 1000).toFixed(2)} s | — | — | 2 s or less | ${r.checks <= 2000 ? 'met' : 'missed'} |`);
    console.log(`| running clock, frostpane ${r.frame[0]} x ${r.frame[1]} at fit, a new frame every update, ${how} | ${r.updates.toFixed(1)} updates/s, ${r.frames.toFixed(1)} frames/s drawn | 18 updates/s, the host's rate | ${(r.updates / 18).toFixed(2)}x ${goal('hold 18', r.updates >= 17.5 && r.frames >= 17.5)} |`);
  }
} finally {
  await browser.close();
}
