// How long a rebuilt module file takes to reach the page: from the file
// renamed over the one view watches to the new build's frame drawn in
// #gauge, the recording replayed. Prints markdown rows for perf/run.sh. Not a test.
// usage: node perf/reload_bench.mjs GAUGEBENCH MODULE_DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../tests/view/harness.mjs';

const [bench, modules] = process.argv.slice(2);
const RELOADS = 20;
const builds = ['hatchlamp.gau', 'thrustlamp.gau'].map((m) => path.join(modules, m));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'reload-bench-'));
const watched = path.join(work, 'lamp.gau');
fs.copyFileSync(builds[1], watched);
const proc = spawn(bench, ['view', watched], { stdio: ['ignore', 'pipe', 'inherit'] });
const browser = await launchBrowser();
try {
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('gaugebench view printed no address in 20 s')), 20000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(http:\/\/\S+)\r?\n/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (c) => reject(new Error(`gaugebench view ended (${c})`)));
  });
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.gaugeView.frames > 0, { timeout: 10000 });
  // A recording to replay: a click and a few updates.
  await page.evaluate(async () => {
    for (const line of ['click 25 25', 'update 5', 'click 25 131'])
      await fetch(`/api/act?m=0&token=${new URLSearchParams(location.search).get('token')}`, { method: 'POST', body: line });
  });
  // Back to back, each change as soon as the last build is drawn; then
  // as an author rebuilds, a build's time after the last (2 s), which lets
  // the child started for the next build finish its start.
  for (const [pause, how] of [[0, 'back to back'], [2000, 'each 2 s after the last, as builds come']]) {
    const times = [];
    for (let i = 0; i < RELOADS; ++i) {
      await new Promise((r) => setTimeout(r, pause));
      const [count, frame] = await page.evaluate(() => [window.gaugeView.reload ? window.gaugeView.reload.count : 0, window.gaugeView.frameSeq]);
      const t0 = performance.now();
      fs.copyFileSync(builds[i % 2], `${watched}.part`);
      fs.renameSync(`${watched}.part`, watched);
      await page.waitForFunction((n, f) => window.gaugeView.reload && window.gaugeView.reload.count > n && window.gaugeView.frameSeq > f,
        { timeout: 20000, polling: 5 }, count, frame);
      times.push(performance.now() - t0);
    }
    const sorted = [...times].sort((a, b) => a - b);
    const p95 = sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))];
    const p50 = sorted[Math.floor(sorted.length / 2)];
    const ok = p95 <= 1500;
    console.log(`| rebuilt module file to its new frame in #gauge, lamp modules in turn, recording replayed, ${how}, 95th percentile of ${RELOADS} | ${p95.toFixed(0)} ms | — | — | 1.5 s or less | ${ok ? 'met' : 'missed'}; median ${p50.toFixed(0)} ms, the first ${times[0].toFixed(0)} ms |`);
  }
} finally {
  await browser.close();
  proc.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
