// The live page left open: the server's CPU while idle, and the memory of
// the server and of each module's child while the clock runs for a long
// time. Read from /proc; prints markdown rows for perf/run.sh. Not a test.
// usage: node perf/view_soak.mjs GAUGEBENCH MODULE_DIR [SECONDS]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, processesUnder } from '../tests/view/harness.mjs';

const [bench, modules, seconds = '600'] = process.argv.slice(2);
const IDLE_SECONDS = 20;
const TICK = 100 / 1;  // clock ticks a second in /proc/PID/stat (USER_HZ)

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stat = (pid) => fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
const cpuTicks = (pid) => { const s = stat(pid); return Number(s[11]) + Number(s[12]); };
const rssKiB = (pid) => Number((fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/) || [0, 0])[1]);
// The module children: the wine processes that run the child program.
const children = (pid) => processesUnder(pid, true).filter((p) => {
  try { return /gaugebench-child/.test(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8')); } catch { return false; }
});

const proc = spawn(bench, ['view', path.join(modules, 'thrustlamp.gau'), path.join(modules, 'frostpane.gau')],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve, reject) => {
  let out = '';
  proc.stdout.on('data', (d) => { out += d; const m = out.match(/^(http:\/\/\S+)\r?\n/); if (m) resolve(m[1]); });
  proc.on('exit', (c) => reject(new Error(`gaugebench view ended (${c})`)));
});
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1600, height: 900 });
  await page.goto(url);
  await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state, { timeout: 20000 });
  await sleep(2000);
  // Idle: the page open, the clock stopped.
  // The boxes too: each module's child and the wine processes beside it.
  const boxes = processesUnder(proc.pid, true);
  const boxTicks = () => boxes.reduce((sum, p) => { try { return sum + cpuTicks(p); } catch { return sum; } }, 0);
  const c0 = cpuTicks(proc.pid), b0 = boxTicks(), t0 = Date.now();
  await sleep(IDLE_SECONDS * 1000);
  const span = (Date.now() - t0) / 1000;
  const idle = (cpuTicks(proc.pid) - c0) / TICK / span * 100;
  const boxIdle = (boxTicks() - b0) / TICK / span * 100;
  console.log(`| idle CPU of the server, a page open, clock stopped, over ${IDLE_SECONDS} s | ${idle.toFixed(2)} % of a core | — | — | 0.2 % or less | ${idle <= 0.2 ? 'met' : 'missed'} |`);
  console.log(`| idle CPU of the 2 modules' sandboxes (child, wine server and services), the same ${IDLE_SECONDS} s | ${boxIdle.toFixed(2)} % of a core | — | — | — | figure only: wine's server wakes every 16 ms of its own |`);

  // The clock running on the module shown, for `seconds`.
  // Measured once the logs it keeps are full: what is bounded may fill.
  await page.evaluate(() => window.gaugeView.act('clock run'));
  await sleep(60000);
  const before = { server: rssKiB(proc.pid), kids: Object.fromEntries(children(proc.pid).map((p) => [p, rssKiB(p)])) };
  await sleep(Number(seconds) * 1000);
  const grew = (a, b) => (b - a) / 1024;
  const server = grew(before.server, rssKiB(proc.pid));
  const kids = Object.entries(before.kids).map(([p, kib]) => { try { return grew(kib, rssKiB(p)); } catch { return NaN; } });
  const lines = await page.evaluate(() => window.gaugeView.lines);
  await page.evaluate(() => window.gaugeView.act('clock pause'));
  const worst = Math.max(...kids.filter((k) => !Number.isNaN(k)));
  console.log(`| memory growth with the clock running ${seconds} s: the server | ${server.toFixed(2)} MB | — | — | under 1 MB in 10 minutes | ${server < 1 ? 'met' : 'missed'} |`);
  console.log(`| the same, the worst of ${kids.length} module children | ${worst.toFixed(2)} MB | — | — | under 1 MB in 10 minutes | ${worst < 1 ? 'met' : 'missed'} |`);
  console.log(`| the recording after it | ${lines} scenario lines | — | — | the clock's steps collapsed | — |`);
} finally {
  await browser.close();
  proc.kill();
}
