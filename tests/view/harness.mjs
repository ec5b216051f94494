// What the browser tests of gaugebench view share: their tally, the views
// they start (each ended by the test) and the browser they drive.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// The test's own work folder, made empty.
export function freshFolder(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
}

// A browser test's start: a fresh `work` folder, a tally of its checks,
// the browser, and `until`, which waits up to `timeout` ms for a page's
// condition and says whether it came.
export async function begin(work, timeout) {
  freshFolder(work);
  const results = tally();
  const browser = await launchBrowser();
  const until = (page, f, ...args) => page.waitForFunction(f, { timeout }, ...args).then(() => true, () => false);
  return { results, check: results.check, browser, until };
}

export function tally() {
  const t = {
    passed: 0,
    failed: 0,
    check(ok, what) {
      if (ok) ++t.passed;
      else ++t.failed;
      console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
    },
  };
  return t;
}

// Every view started, for endViews.
export const views = [];
export function endViews() {
  for (const p of views) p.kill();
}

// Starts COMMAND... view ARGS and resolves with what its first line gives:
// {proc, url, port, token, stderr()}. The token is kept under `tokens`
// (XDG_RUNTIME_DIR), by default a folder of this view's own in the
// system's temporary folder, never the user's; `cwd` is the project.
export function startView(command, args, { env = process.env, seconds = 20, tokens, cwd } = {}) {
  const [program, ...before] = command;
  const runtime = tokens || fs.mkdtempSync(path.join(os.tmpdir(), 'view-tokens-'));
  const proc = spawn(program, [...before, 'view', ...args],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...env, XDG_RUNTIME_DIR: runtime }, cwd });
  views.push(proc);
  let out = '';
  let err = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`gaugebench view printed no address in ${seconds} s: ${err}`)),
      seconds * 1000);
    proc.stderr.on('data', (d) => { err += d; });
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))\r?\n/);
      if (m) {
        clearTimeout(timer);
        resolve({ proc, url: m[1], port: Number(m[2]), token: m[3], stderr: () => err });
      }
    });
    proc.on('exit', (code) => reject(new Error(`gaugebench view ended (${code}): ${err}`)));
  });
}

// Ends a view and resolves once it has exited, its port let go: a view
// started next may then be given that port again.
export function stopView(server) {
  const { proc } = server;
  if (proc.exitCode !== null || proc.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    proc.once('exit', () => resolve());
    proc.kill();
  });
}

// The processes below `pid`, from /proc: its own children, or with `all`
// every one under it.
export function processesUnder(pid, all = false) {
  const kids = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${d}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
      kids.set(parent, [...(kids.get(parent) || []), Number(d)]);
    } catch { /* gone */ }
  }
  if (!all) return kids.get(pid) || [];
  const out = [];
  const walk = (p) => { for (const k of kids.get(p) || []) { out.push(k); walk(k); } };
  walk(pid);
  return out;
}

// How many pixels of two PNGs (bytes) differ by more than a little in
// any channel, decoded by a blank page of `browser`; -1 when their sizes
// differ. For screenshots held to docs/ loosely: fonts and antialiasing
// may move a few pixels.
export async function pixelsApart(browser, a, b) {
  const blank = await browser.newPage();
  try {
    return await blank.evaluate(async (a, b) => {
      const decode = async (s) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${s}`)).blob());
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const cx = c.getContext('2d');
        cx.drawImage(bitmap, 0, 0);
        return cx.getImageData(0, 0, c.width, c.height);
      };
      const [x, y] = [await decode(a), await decode(b)];
      if (x.width !== y.width || x.height !== y.height) return -1;
      let apart = 0;
      for (let i = 0; i < x.data.length; i += 4)
        if ([0, 1, 2].some((k) => Math.abs(x.data[i + k] - y.data[i + k]) > 8)) ++apart;
      return apart;
    }, Buffer.from(a).toString('base64'), Buffer.from(b).toString('base64'));
  } finally {
    await blank.close();
  }
}

// The page shot into `file` once its panels have settled (the checks run,
// the coverage asked after the last message), a build's time as the
// guide's, and, given `figure`, held
// to that file of docs/ loosely: the same size, at most LOOSE_PIXELS apart.
export const LOOSE_PIXELS = 2000;
// `varying`: selectors of what the machine's pace changes (the log of a
// clock that ran), left out of the shot.
export async function shotLike(browser, page, file, figure, check, timeout, varying = []) {
  await page.waitForFunction(() => {
    const v = window.gaugeView;
    return v.checks && v.checks.state === 'done' && v.coverage && v.drawn.length && v.coverageSeq === v.drawn[v.drawn.length - 1][0];
  }, { timeout }).catch(() => {});
  // A build's time is the file's own: the figure says the guide's.
  await page.evaluate((varying) => {
    for (const v of varying) for (const e of document.querySelectorAll(v)) e.style.visibility = 'hidden';
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) n.nodeValue = n.nodeValue.replace(/\(built \d\d:\d\d:\d\d\)/g, '(built 12:03:41)');
  }, varying);
  await page.screenshot({ path: file });
  if (!figure) return;
  const apart = await pixelsApart(browser, fs.readFileSync(file), fs.readFileSync(figure));
  check(apart >= 0 && apart <= LOOSE_PIXELS,
    `docs/${path.basename(figure)} is the page as it looks now (${apart < 0 ? 'another size' : apart + ' pixels apart'}); if the change is meant, copy ${file} there`);
}

// Chromium binds a socket in a folder it makes under TMPDIR, and a
// socket's path holds at most 107 bytes: a deep checkout's build tree is
// too deep for it. So the browser's TMPDIR is a folder of its own in the
// first temp folder short enough (the session's, the caller's that
// cmake/wine-session.sh keeps, /tmp), removed when the test ends.
function browserTemp() {
  const fits = (dir) => Buffer.byteLength(path.join(dir, 'gb-XXXXXX/org.chromium.Chromium.XXXXXX/SingletonSocket')) <= 107;
  const base = [os.tmpdir(), process.env.GAUGE_CALLER_TMPDIR, '/tmp'].find((dir) => dir && fits(dir));
  const dir = fs.mkdtempSync(path.join(base, 'gb-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Debian's chromium, headless; nothing downloads a browser.
export const launchBrowser = () => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless=new', '--no-sandbox', '--disable-gpu'],
  env: { ...process.env, TMPDIR: browserTemp() },
});

// A new tab whose script errors are said in the test's output.
export async function newPage(browser, viewport) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (viewport) await page.setViewport(viewport);
  return page;
}

// Clicks at gauge pixel x,y through the zoomed canvas.
export async function clickGauge(page, x, y) {
  const box = await (await page.$('#gauge')).boundingBox();
  const zoom = await page.evaluate(() => { const g = document.getElementById('gauge'); return g.getBoundingClientRect().width / g.width; });
  await page.mouse.click(box.x + (x + 0.5) * zoom, box.y + (y + 0.5) * zoom);
}

// The page's downloads go to `dir`, made here.
export async function downloadInto(page, dir) {
  fs.mkdirSync(dir);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
}

// Waits up to `timeout` ms for a download to be whole: chromium writes
// under another name first.
export async function downloaded(file, timeout) {
  const deadline = Date.now() + timeout;
  while (!fs.existsSync(file) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return fs.existsSync(file);
}

// The tally said, and the exit code made of it. A run that checked
// nothing fails: it most likely ended before its checks.
export function exitWith(results) {
  console.log(`${results.passed} passed, ${results.failed} failed`);
  if (results.passed + results.failed === 0) console.log('FAIL: the test made no checks');
  process.exit(results.failed || !results.passed ? 1 : 0);
}

// The end of a test: the browser closed, every view ended, the tally said.
export async function finish(results, browser) {
  await browser.close();
  endViews();
  exitWith(results);
}
