// gaugebench view's server against other sites, slow clients and crowds of
// streams: Origin, where the token may come from, the headers on every
// answer, the whole-request deadline, the stream limits and the caps on
// what one action may ask. Every wait is on a condition, never a fixed time.
// usage: node server_test.mjs WINE_RUN GAUGEBENCH MODULE WORK_DIR
import http from 'node:http';
import net from 'node:net';
import fs from 'node:fs';
import { endViews, exitWith, freshFolder, launchBrowser, newPage, startView, tally } from './harness.mjs';

const [wineRun, bench, module, work] = process.argv.slice(2);
freshFolder(work);
const results = tally();
const check = results.check;

const { url: address, port, token } = await startView([wineRun, bench], [module]);
const host = `127.0.0.1:${port}`;
const own = `http://${host}`;
const sockets = [];

// One raw request. Resolves with the status, the headers (lower-case names)
// and the body once the answer is whole, or with its head alone for an
// event stream, whose socket stays open in `socket`. Status 0: no answer.
function send(text, wait = 10000) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    sockets.push(s);
    let got = Buffer.alloc(0);
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      const text = got.toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      const head = end < 0 ? '' : text.slice(0, end);
      const headers = {};
      for (const line of head.split('\r\n').slice(1)) {
        const at = line.indexOf(':');
        const name = line.slice(0, at).trim().toLowerCase();
        headers[name] = (headers[name] ? headers[name] + '\n' : '') + line.slice(at + 1).trim();
      }
      if (!keep) s.destroy();
      resolve({ status: Number((head.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1] || 0), headers,
        body: end < 0 ? '' : text.slice(end + 4), socket: s });
    };
    const timer = setTimeout(() => finish(false), wait);
    s.on('data', (d) => {
      got = Buffer.concat([got, d]);
      const text = got.toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      if (end < 0) return;
      if (/^content-type: application\/octet-stream/im.test(text.slice(0, end))) return finish(true);
      const length = text.slice(0, end).match(/^content-length: (\d+)/im);
      if (length && got.length - end - 4 >= Number(length[1])) finish(false);
    });
    s.on('error', () => finish(false));
    s.on('close', () => finish(false));
    s.on('connect', () => s.write(text));
  });
}
const request = (method, target, headers = {}, body = '') => send(
  `${method} ${target} HTTP/1.1\r\n` + Object.entries({ Host: host, ...headers }).map(([k, v]) => `${k}: ${v}\r\n`).join('') +
  (body || method === 'POST' ? `Content-Length: ${Buffer.byteLength(body)}\r\n` : '') + `Connection: close\r\n\r\n${body}`);
const withToken = { 'X-Gaugebench-Token': token };
const act = (line, headers = { ...withToken, Origin: own }) => request('POST', '/api/act?m=0', headers, line);
const stream = (page, headers = withToken) => request('GET', `/api/events?m=0&page=${page}`, headers);

// A client that sends its request a byte at a time and is cut off: resolves
// with the bytes it had sent when the server closed the connection.
function trickle(text, every = 250) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    sockets.push(s);
    let sent = 0;
    let answered = false;
    const started = Date.now();
    const timer = setInterval(() => { if (sent < text.length) s.write(text[sent++]); }, every);
    s.on('data', () => { answered = true; });
    s.on('error', () => {});
    s.on('close', () => { clearInterval(timer); resolve({ sent, answered, ms: Date.now() - started }); });
  });
}
const slowRequest = `GET /api/modules HTTP/1.1\r\nHost: ${host}\r\nX-Gaugebench-Token: ${token}\r\nX-Padding: ${'p'.repeat(300)}\r\n\r\n`;

const browser = await launchBrowser();
const timeout = 8000;

try {
  // Every answer carries the headers that keep it out of frames and sniffing,
  // the library's own refusals too.
  const guarded = [
    ['the page', () => request('GET', `/?token=${token}`)],
    ['a script of the page', () => request('GET', '/page/page.js')],
    ['the state', () => request('GET', '/api/state?m=0', withToken)],
    ['a refusal for no token', () => request('GET', '/api/state?m=0')],
    ['an unknown path', () => request('GET', '/nothing', withToken)],
    ['a junk request line', () => send('GARBAGE\r\n\r\n')],
  ];
  for (const [what, ask] of guarded) {
    const r = await ask();
    const h = r.headers;
    check(r.status > 0 && /frame-ancestors 'none'/.test(h['content-security-policy'] || '') && h['x-frame-options'] === 'DENY' &&
      h['referrer-policy'] === 'no-referrer' && h['x-content-type-options'] === 'nosniff',
      `${what} (${r.status}) carries CSP with frame-ancestors 'none', X-Frame-Options, Referrer-Policy and nosniff`);
  }

  // Where the token may come from: the header or the address. No cookie is
  // set or taken: a browser sends a cookie of 127.0.0.1 to every port.
  const first = await request('GET', `/?token=${token}`);
  check(first.status === 200 && !first.headers['set-cookie'], `the page sets no cookie (${first.headers['set-cookie']})`);
  // Its scripts are ES modules of its own, none in line, and the policy
  // lets no other script run.
  const policy = first.headers['content-security-policy'] || '';
  const scripts = [...first.body.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]);
  check(/(^|; )script-src 'self'(;|$)/.test(policy) && scripts.length === 1 && scripts[0] === '<script type="module" src="/page/page.js">' &&
    !/<script>/.test(first.body), `the page loads one module and has no script in line, which its policy forbids (${policy}; ${scripts})`);
  const entry = await request('GET', '/page/page.js');
  const imports = [...entry.body.matchAll(/^import '\.\/([a-z]+\.js)';$/gm)].map((m) => m[1]);
  const parts = await Promise.all(imports.map((name) => request('GET', `/page/${name}`)));
  check(entry.status === 200 && imports.length > 3 && parts.every((r) => r.status === 200 && /^text\/javascript\b/.test(r.headers['content-type'])) &&
    parts.every((r) => r.headers['cache-control'] === 'no-store'),
    `the page's scripts are served as JavaScript, not kept (${imports.join(' ')}: ${parts.map((r) => r.status)})`);
  const tokens = [
    ['the token in the header', () => request('GET', '/api/state?m=0', withToken), 200],
    ['a wrong token in the header', () => request('GET', '/api/state?m=0', { 'X-Gaugebench-Token': '0'.repeat(32) }), 403],
    ['a wrong header before a right address', () => request('GET', `/api/state?m=0&token=${token}`, { 'X-Gaugebench-Token': 'x' }), 403],
    ['the token in the address', () => request('GET', `/api/state?m=0&token=${token}`), 200],
    ['the token in the header for the stream', () => stream('header'), 200],
    ['no token for the stream', () => stream('none', {}), 403],
    ['a cookie of the token for the stream', () => stream('cookie', { Cookie: `gaugebench-${port}=${token}` }), 403],
    ['a cookie of the token for an action', () => act('update', { Cookie: `gaugebench-${port}=${token}`, Origin: own }), 403],
  ];
  for (const [what, ask, want] of tokens) {
    const r = await ask();
    if (r.socket) r.socket.destroy();
    check(r.status === want, `${what}: ${r.status}, expected ${want}`);
  }

  // Actions come only from the server's own page.
  const origins = [
    ['its own Origin', { Origin: own }, 200],
    ['no Origin', {}, 403],
    ['another site', { Origin: 'http://attacker.example' }, 403],
    ['another port of 127.0.0.1', { Origin: `http://127.0.0.1:${port + 1}` }, 403],
    ['an opaque Origin', { Origin: 'null' }, 403],
    ['https on its port', { Origin: `https://${host}` }, 403],
    ['localhost, asked as localhost', { Host: `localhost:${port}`, Origin: `http://localhost:${port}` }, 200],
    ['localhost, asked as 127.0.0.1', { Origin: `http://localhost:${port}` }, 403],
  ];
  for (const [what, headers, want] of origins) {
    const r = await act('update', { ...withToken, ...headers });
    check(r.status === want && (want === 200 || /only from its own page/.test(r.body)),
      `an action from ${what}: ${r.status}, expected ${want} (${r.body.trim().slice(0, 120)})`);
  }

  // Another site's page in the browser, even one that knows the token,
  // neither acts on the gauge nor shows the page in a frame of its own.
  const foreign = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end(`<iframe src="${address}"></iframe><script>
      fetch('${own}/api/act?m=0&token=${token}', { method: 'POST', mode: 'no-cors', body: 'update' })
        .then(() => { document.title = 'sent'; }, () => { document.title = 'sent'; });</script>`);
  });
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
  try {
    const linesBefore = JSON.parse((await request('GET', '/api/state?m=0', withToken)).body).lines;
    const other = await browser.newPage();
    await other.goto(`http://127.0.0.1:${foreign.address().port}/`);
    await other.waitForFunction(() => document.title === 'sent', { timeout });
    const framed = await Promise.all(other.frames().map((f) => f.$('#gauge').then((e) => !!e, () => false)));
    const linesAfter = JSON.parse((await request('GET', '/api/state?m=0', withToken)).body).lines;
    check(linesAfter === linesBefore, `another site's POST does not reach the gauge (${linesBefore} -> ${linesAfter} lines)`);
    check(!framed.some((x) => x), 'another site cannot show the page in a frame');
    await other.close();
  } finally {
    foreign.close();
  }

  // One action asks for a bounded amount of the module's time.
  const caps = [
    ['update 1000001', 422, /up to 1000000/],
    ['ticks 10001', 422, /from 1 to 10000/],
    ['update 3', 200, /"ok":true/],
  ];
  for (const [line, want, says] of caps) {
    const r = await act(line);
    check(r.status === want && says.test(r.body), `${line}: ${r.status}, expected ${want} (${r.body.trim()})`);
  }

  // A byte at a time: cut off before the request is all sent, and with no
  // answer. The request would take a minute and a half at this rate.
  const cut = await Promise.race([trickle(slowRequest), new Promise((r) => setTimeout(() => r(null), 20000))]);
  check(cut && cut.sent < slowRequest.length && !cut.answered,
    `a request sent a byte every 250 ms is cut off (${cut ? `after ${cut.sent} of ${slowRequest.length} bytes, ${cut.ms} ms` : 'not within 20 s'})`);

  // 100 streams open (25 pages of 4) and 50 slow clients that come back as
  // soon as they are cut off.
  const held = [];
  for (let p = 0; p < 25; ++p)
    for (let i = 0; i < 4; ++i) held.push(stream(`crowd${p}`));
  const opened = await Promise.all(held);
  check(opened.every((r) => r.status === 200), `100 event streams open (${opened.filter((r) => r.status === 200).length} of 100; ${[...new Set(opened.map((r) => r.status + " " + r.body.trim()))].join(", ")})`);
  let slowing = true;
  const slowClient = async () => { while (slowing) await trickle(slowRequest, 200); };
  const slowClients = Array.from({ length: 50 }, slowClient);

  // A real page still loads and a click still reaches the gauge.
  const page = await newPage(browser);
  const requests = [];
  page.on('request', (r) => requests.push(r));
  const loadStart = Date.now();
  await page.goto(address);
  const loaded = await page.waitForFunction(() => window.gaugeView.frames > 0 && window.gaugeView.state?.areas?.length, { timeout })
    .then(() => true, () => false);
  check(loaded, `with them all open, the page loads and draws the gauge (${Date.now() - loadStart} ms)`);
  const seen = await page.evaluate(() => location.search);
  check(seen === '', `the address bar loses the token (${seen})`);
  const asked = requests.filter((r) => new URL(r.url()).pathname.startsWith('/api/'));
  check(asked.length > 0 && asked.every((r) => !r.url().includes(token)) &&
    asked.every((r) => r.headers()['x-gaugebench-token'] === token),
    `the page's own requests carry the token in the header and never in the address (${asked.map((r) => new URL(r.url()).pathname).join(' ')})`);
  const area = await page.evaluate(() => window.gaugeView.state.areas[0]);
  const before = await page.evaluate(() => window.gaugeView.latencies.length);
  const box = await (await page.$('#gauge')).boundingBox();
  const zoom = await page.evaluate(() => { const g = document.getElementById('gauge'); return g.getBoundingClientRect().width / g.width; });
  await page.mouse.click(box.x + (area.x + area.width / 2) * zoom, box.y + (area.y + area.height / 2) * zoom);
  // The one bound on time asked of the server under load.
  const clicked = await page.waitForFunction((n) => window.gaugeView.latencies.length > n, { timeout: 1000 }, before)
    .then(() => true, () => false);
  const latency = await page.evaluate(() => window.gaugeView.latencies.at(-1));
  check(clicked, `with them all open, a click is drawn within 1 s (${clicked ? latency.toFixed(0) + ' ms' : 'not within 1 s'})`);

  // A reload has no token in the address: the tab's own copy of the token
  // brings the stream and the actions.
  await page.reload();
  const reloaded = await page.waitForFunction(() => window.gaugeView.frames > 0, { timeout }).then(() => true, () => false);
  const after = reloaded && await page.evaluate(() => window.gaugeView.act('update').then((r) => r.ok));
  check(reloaded && after, `a reload draws the gauge again and its actions are taken (${reloaded}, ${after})`);

  // A tab opened without the token where no page of the view is open (a
  // browser of its own), or with one of an earlier run, says what to do.
  const alone = await browser.createBrowserContext();
  for (const [what, where, says, from] of [
    ['no token', `http://${host}/`, /has no token, and no page of this view is open .*open the address gaugebench view printed/, alone],
    ['a stale token', `http://${host}/?token=${'0'.repeat(32)}`, /refused this page .*open the address gaugebench view printed/, browser],
  ]) {
    const tab = await from.newPage();
    await tab.goto(where);
    const text = await tab.waitForFunction(() => !document.getElementById('link').hidden && document.getElementById('link').textContent, { timeout })
      .then((h) => h.jsonValue(), () => '');
    check(says.test(text), `a tab opened with ${what} says what to do (${text})`);
    await tab.close();
  }
  await alone.close();

  // Over the limits the answer says why, and the page shows it.
  const fifth = await stream('crowd0');
  check(fifth.status === 429 && /4 event streams open already/.test(fifth.body), `a fifth stream of one page: ${fifth.status}, ${fifth.body.trim()}`);
  let refused = null;
  for (let i = 0; i < 40 && !refused; ++i) {
    const r = await stream(`more${i}`);
    if (r.status !== 200) refused = r;
  }
  check(refused && refused.status === 503 && /128 event streams open/.test(refused.body),
    `streams past the most in all: ${refused ? `${refused.status}, ${refused.body.trim()}` : 'never refused'}`);
  const second = await browser.newPage();
  await second.goto(address);
  const shown = await second.waitForFunction(() => !document.getElementById('link').hidden && document.getElementById('link').textContent, { timeout })
    .then((h) => h.jsonValue(), () => '');
  check(/128 event streams open/.test(shown), `a page over the limit says why (${shown})`);
  slowing = false;
  for (const s of sockets) s.destroy();
  await Promise.all(slowClients);
} finally {
  for (const s of sockets) s.destroy();
  await browser.close();
  endViews();
}
exitWith(results);
