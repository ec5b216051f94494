// What every part of the page shares: the token, the module shown, the
// stage's canvases and scale, the hooks, and the one way to act.

// The token comes once in the address; then it goes in a header, kept for
// reloads of this tab only, and leaves the address bar and its history.
const KEPT = 'gaugebench-token';
const TOKEN_SHAPE = /^[0-9a-f]{32}$/;
export let token = new URLSearchParams(location.search).get('token') || sessionStorage.getItem(KEPT) || '';
if (token) sessionStorage.setItem(KEPT, token);
if (location.search) history.replaceState(null, '', location.pathname + location.hash);

// A page opened from the link (or the address bar) in a new window has no
// token: an open page of this view, of this origin only, hands its own
// over, which never goes back into an address.
const handOver = new BroadcastChannel('gaugebench-token');
let handed = () => {};
let tokenTaken = false;  // the server has taken it: only such a token is handed over
export function tokenWorks() { tokenTaken = true; }
handOver.onmessage = (e) => {
  if (e.data === 'ask' && token && tokenTaken) handOver.postMessage({ token });
  else if (!token && e.data && TOKEN_SHAPE.test(e.data.token)) {
    token = e.data.token;
    sessionStorage.setItem(KEPT, token);
    handed();
  }
};
// Resolves once the page has a token, or has waited a second for one.
export const tokenReady = token ? Promise.resolve() : new Promise((resolve) => {
  handed = resolve;
  handOver.postMessage('ask');
  setTimeout(resolve, 1000);
});
export const withToken = (init = {}) => ({ ...init, headers: { ...init.headers, 'X-Gaugebench-Token': token } });
export const $ = (id) => document.getElementById(id);
export const gauge = $('gauge');
export const overlay = $('areas');
// The inspector reads its pixels at every move of the pointer.
export const context = gauge.getContext('2d', { willReadFrequently: true });

export let current = 0;  // the module shown
export let zoom = 2;     // the stage's scale (stage.js fits it)
export function setCurrent(i) { current = i; }
export function setZoom(z) { zoom = z; }

// The other parts of the page hear of each frame drawn, state shown,
// module chosen, message drawn and module list fetched.
export const hooks = { frame: [], state: [], select: [], message: [], modules: [] };

// For tests and the benchmark: what the page has drawn, and how fast, and
// act, url and withToken to call as the page does.
export const view = window.gaugeView = {
  frames: 0, messages: 0, frameSeq: 0, stopped: '', lines: 0,
  latencies: [],  // ms from a click to its message drawn
  drawn: [],      // [seq, time] of the last messages drawn
  state: null, tick: 0,
  ticks: [],    // [time, tick] of each message while the clock runs
  history: [],  // {tick, elements} of the last messages
  sounds: [],   // {resource, bytes} of each sound handed to Web Audio
};

export function url(path, extra = {}) {
  const u = new URL(path, location.href);
  u.searchParams.set('m', String(current));
  for (const [k, v] of Object.entries(extra)) u.searchParams.set(k, v);
  return u.toString();
}

export function showError(text) {
  const e = $('error');
  // Said once: the fault banner may already say it.
  if (text && !$('fault').hidden && $('fault').textContent.includes(text)) text = '';
  e.textContent = text;
  e.hidden = !text;
}

// A server that has gone is said, never thrown: the stream's banner says
// what to do.
export const UNREACHABLE = 'gaugebench view cannot be reached: it has ended; start it again and open the address it prints';
export async function act(line) {
  let j;
  try {
    const r = await fetch(url('/api/act'), withToken({ method: 'POST', body: line }));
    const text = await r.text();
    try { j = JSON.parse(text); } catch { j = { ok: false, error: text.trim() || 'the server answered ' + r.status }; }
  } catch {
    j = { ok: false, error: UNREACHABLE };
  }
  showError(j.ok ? '' : j.error || 'the server refused the step');
  return j;
}

Object.assign(view, { act, url, withToken });

export function sizeStage(w, h) {
  if (gauge.width !== w || gauge.height !== h) {
    gauge.width = overlay.width = w;
    gauge.height = overlay.height = h;
  }
  for (const c of [gauge, overlay]) {
    c.style.width = w * zoom + 'px';
    c.style.height = h * zoom + 'px';
  }
}

export function gaugePoint(e) {
  return [Math.floor(e.offsetX / zoom), Math.floor(e.offsetY / zoom)];
}
