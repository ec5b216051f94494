// The Coverage panel: what the module's session reached so far (the
// recording's steps and the scenarios played), in the words and per-kind
// percentages of gaugebench coverage. The server tallies it on request;
// the page asks on the stream's cadence, one request at a time and at
// most a few a second, so the frames never wait for it.
import { $, current, hooks, url, view, withToken } from './core.js';

const panel = $('coverage');
const GAP_MS = 400;  // between two requests, at the least
let asked = 0;       // when the last request went
let busy = false;
let wanted = false;  // something changed while a request was out
let timer = 0;
view.coverage = null;
view.coverageSeq = -1;  // for tests: the message the panel's answer is newer than

function render(r) {
  view.coverage = r;
  if (!r) {
    panel.replaceChildren();
    return;
  }
  if (r.error) {
    panel.replaceChildren(Object.assign(document.createElement('p'), { className: 'error', textContent: r.error }));
    return;
  }
  const kinds = document.createElement('ul');
  kinds.id = 'coverage-kinds';
  for (const k of r.kinds.filter((x) => x.total)) {
    const li = document.createElement('li');
    li.dataset.kind = k.name;
    li.className = k.reached === k.total ? 'all' : 'some';
    li.textContent = `${k.name} ${k.percent} % (${k.reached} of ${k.total})`;
    kinds.append(li);
  }
  const gaps = document.createElement('ul');
  gaps.id = 'coverage-gaps';
  gaps.append(...r.gaps.map((g) => Object.assign(document.createElement('li'), { textContent: g })));
  const parts = [Object.assign(document.createElement('p'), { className: 'about', textContent: r.summary }), kinds, gaps];
  if (r.keys.length) parts.push(Object.assign(document.createElement('p'), { className: 'about', textContent: `key events sent: ${r.keys.join(', ')}` }));
  panel.replaceChildren(...parts);
}

async function fetchCoverage() {
  clearTimeout(timer);
  timer = 0;
  if (busy) { wanted = true; return; }
  busy = true;
  wanted = false;
  asked = performance.now();
  const module = current;
  const after = seen;  // the message the answer is newer than
  try {
    const r = await fetch(url('/api/coverage'), withToken());
    const j = await r.json();
    if (module === current) {
      render(j);
      view.coverageSeq = after;
    }
  } catch {
    // The server is gone; the stream says so.
  } finally {
    busy = false;
    if (wanted) later();
  }
}

// A request now, or when the gap since the last has passed.
function later() {
  if (timer) return;
  timer = setTimeout(fetchCoverage, Math.max(0, asked + GAP_MS - performance.now()));
}

let seen = -1;
hooks.message.push((m) => {
  if (m.seq === seen) return;
  seen = m.seq;
  later();
});
hooks.select.push(() => { seen = -1; render(null); later(); });
