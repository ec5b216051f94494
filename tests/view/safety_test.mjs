// gaugebench view as a careful local server: loopback only, its own Host
// name and the run's token on every request, and no request that can crash
// it or reach a file.
// usage: node safety_test.mjs WINE_RUN GAUGEBENCH MODULE WORK_DIR
import { spawnSync } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import { endViews, exitWith, freshFolder, startView, tally } from './harness.mjs';

const [wineRun, bench, module, work] = process.argv.slice(2);
const results = tally();
const check = results.check;

// One raw request; resolves with the status code (0: no answer).
function raw(port, text, wait = 5000) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    let got = '';
    const done = () => { s.destroy(); resolve(Number((got.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1] || 0)); };
    const timer = setTimeout(done, wait);
    s.on('data', (d) => { got += d; if (/\r\n\r\n/.test(got)) { clearTimeout(timer); done(); } });
    s.on('error', () => { clearTimeout(timer); done(); });
    s.on('connect', () => s.write(text));
  });
}

// Refusals: one line on stderr, exit 2 for usage and 1 for a bad module.
freshFolder(work);
fs.writeFileSync(`${work}/text.gau`, 'not a module\n');
for (const [args, code, pattern] of [
  [[], 2, 'needs at least one MODULE'],
  [[module, '--port', '0'], 2, 'not a number from 1 to 65535'],
  [[module, '--port'], 2, '--port needs a value'],
  [[module, '--timeout', 'x'], 2, 'not a number of seconds'],
  [[module, '--frob'], 2, "unknown option '--frob'"],
  [[`${work}/text.gau`], 1, 'is not a gauge module'],
  [[`${work}/missing.gau`], 3, 'cannot open'],
  [[module, '--scenario', `${work}/missing.scn`], 3, 'cannot open scenario'],
]) {
  const r = spawnSync(wineRun, [bench, 'view', ...args], { encoding: 'utf8', timeout: 20000 });
  const lines = r.stderr.trim().split('\n');
  check(r.status === code && lines.length === 1 && lines[0].includes(pattern) && lines[0].startsWith('gaugebench view: '),
    `view ${args.join(' ')}: exit ${r.status}, ${r.stderr.trim()}`);
}

// The scenario given is played into the module before the page opens.
fs.writeFileSync(`${work}/start.scn`, '# both lamps lit\nset 163 -2500\nupdate\nframe lit\nexpect state 8192 0\n');
const server = await startView([wineRun, bench], [module, '--scenario', `${work}/start.scn`]);
check(/^[0-9a-f]{32}$/.test(server.token), `the first line is the address with a token of 128 bits (port ${server.port})`);
const { port, token } = server;
const host = `127.0.0.1:${port}`;
const get = (target, hostHeader = host, extra = '') =>
  raw(port, `GET ${target} HTTP/1.1\r\nHost: ${hostHeader}\r\n${extra}Connection: close\r\n\r\n`);

try {
  const started = await fetch(`http://127.0.0.1:${port}/api/state?m=0&token=${token}`).then((r) => r.json());
  check(started.state.elements.filter((e) => e.kind === 'icon').every((e) => e.state === 0) && started.lines >= 3,
    `--scenario played its steps first (${started.lines} lines recorded)`);
  const cases = [
    ['the page with the token', () => get(`/?token=${token}`), 200],
    ['localhost as the Host', () => get(`/?token=${token}`, `localhost:${port}`), 200],
    ['a foreign Host header', () => get(`/?token=${token}`, `attacker.example:${port}`), 403],
    ['a Host with another port', () => get(`/?token=${token}`, `127.0.0.1:${port + 1}`), 403],
    ['no Host header', () => raw(port, `GET /?token=${token} HTTP/1.1\r\nConnection: close\r\n\r\n`), 403],
    ['two Host headers', () => get(`/?token=${token}`, host, `Host: attacker.example\r\n`), 403],
    // The page and its scripts hold no secret (a browser fetches a script
    // with no header of ours); everything else they ask for needs the token.
    ['the page, with no token', () => get('/'), 200],
    ['a script of the page, with no token', () => get('/page/page.js'), 200],
    ['a script the page has not', () => get('/page/nothing.js'), 403],
    ['a script the page has not, with the token', () => get(`/page/nothing.js?token=${token}`), 404],
    ['a script of the page by a near name', () => get(`/page/pagexjs?token=${token}`), 404],
    ['a script of the page by a path out of it', () => get(`/page/../page/page.js?token=${token}`), 404],
    ['a wrong token', () => get(`/api/modules?token=${'0'.repeat(32)}`), 403],
    ['a token one character short', () => get(`/api/modules?token=${token.slice(1)}`), 403],
    ['the stream without a token', () => get('/api/events?m=0&page=p'), 403],
    ['the API without a token', () => get('/api/state?m=0'), 403],
    ['a path outside the page', () => get(`/../../../../etc/passwd?token=${token}`), 404],
    ['the module file by name', () => get(`/thrustlamp.gau?token=${token}`), 404],
    ['an unknown module number', () => get(`/api/state?m=7&token=${token}`), 404],
    ['a junk request line', () => raw(port, 'GARBAGE\r\n\r\n'), 400],
    ['binary junk', () => raw(port, Buffer.from([0, 255, 1, 254, 13, 10, 13, 10]).toString('latin1')), 400],
    ['an over-long URL', () => get(`/?token=${token}&x=${'a'.repeat(20000)}`), 414],
    ['an over-long header', () => get(`/?token=${token}`, host, `X-Big: ${'b'.repeat(20000)}\r\n`), 400],
    ['an oversized body', () => raw(port, `POST /api/act?m=0&token=${token} HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n${'c'.repeat(100000)}`), 413],
    ['a body of two lines', () => raw(port, `POST /api/act?m=0&token=${token} HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\nContent-Length: 15\r\nConnection: close\r\n\r\nupdate\nupdate 2`), 400],
    ['a step the language does not know', () => raw(port, `POST /api/act?m=0&token=${token} HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\nContent-Length: 6\r\nConnection: close\r\n\r\nwobble`), 422],
    ['a body shorter than its length', () => raw(port, `POST /api/act?m=0&token=${token} HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\nContent-Length: 50\r\nConnection: close\r\n\r\nupd`, 8000), 400],
  ];
  for (const [what, send, want] of cases) {
    const got = await send();
    check(got === want, `${what}: ${got}, expected ${want}`);
  }
  // A flood of half-open connections does not stop it answering.
  const idle = Array.from({ length: 40 }, () => net.connect(port, '127.0.0.1'));
  check(await get(`/api/state?m=0&token=${token}`) === 200, 'it still answers with 40 idle connections open');
  for (const s of idle) s.destroy();
  check(await get(`/api/state?m=0&token=${token}`) === 200, 'it still answers after every bad request');
  // Bound to loopback alone: the kernel's table of listening sockets shows
  // the port on 127.0.0.1 and on no other address.
  const hexPort = port.toString(16).toUpperCase().padStart(4, '0');
  const listeners = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n')
    .map((l) => l.trim().split(/\s+/)).filter((f) => f[1] && f[1].endsWith(':' + hexPort) && f[3] === '0A');
  check(listeners.length > 0 && listeners.every((f) => f[1] === '0100007F:' + hexPort),
    `listening on 127.0.0.1 only (${listeners.map((f) => f[1]).join(' ')})`);
  const v6 = fs.existsSync('/proc/net/tcp6') ? fs.readFileSync('/proc/net/tcp6', 'utf8') : '';
  check(!v6.split('\n').some((l) => l.includes(':' + hexPort + ' ') && l.trim().split(/\s+/)[3] === '0A'),
    'nothing listens on the port over IPv6');
} finally {
  endViews();
}
exitWith(results);
