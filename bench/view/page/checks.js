// The Checks panel: gaugebench check on the module shown, run by the server
// in the background at start and after each reload, each check's verdict
// with its findings' IDs, words and explanations; a finding that names a
// box or a click area outlines it on the stage.
import { $, current, hooks, url, view, withToken } from './core.js';
import { markBox } from './inspector.js';
import { shown } from './panel.js';

const panel = $('checks');
let seen = -1;   // the runs finished that the panel shows
view.checks = null;

const MARKS = { pass: '\u2713', warn: '\u26a0', fail: '\u2717', 'not run': '\u2013' };

// The box a finding's words name: "at X,Y, W x H", "box X,Y W x H", or a
// click area by its number.
function boxOf(text) {
  const m = text.match(/(?:at|box) (-?\d+),(-?\d+),? (\d+) x (\d+)/);
  if (m) return { x: Number(m[1]), y: Number(m[2]), width: Number(m[3]), height: Number(m[4]) };
  const a = text.match(/(?:mouse|click) area (\d+)/);
  return a && shown && shown.areas ? shown.areas.find((x) => x.index === Number(a[1])) || null : null;
}

function findingItem(f) {
  const li = document.createElement('li');
  li.className = f.warning ? 'warn' : 'fail';
  const words = `${f.id ? f.id + ' ' : ''}${f.text}`;
  const box = boxOf(f.text);
  if (box) {
    const b = document.createElement('button');
    b.className = 'finding';
    b.textContent = words;
    b.title = 'outline it on the stage';
    b.addEventListener('click', () => { markBox(box); view.checkMarked = box; });
    li.append(b);
  } else {
    li.append(Object.assign(document.createElement('span'), { textContent: words }));
  }
  if (f.explain) {
    const d = document.createElement('details');
    d.append(Object.assign(document.createElement('summary'), { textContent: `${f.id} ${f.name}: ${f.summary}` }),
      Object.assign(document.createElement('p'), { textContent: f.explain }));
    li.append(d);
  }
  return li;
}

function render(r) {
  view.checks = r;
  if (!r || r.state === 'waiting' || (r.state === 'running' && !r.count)) {
    panel.replaceChildren(Object.assign(document.createElement('p'), { className: 'about', textContent: 'the checks run\u2026' }));
    return;
  }
  if (r.state === 'failed') {
    panel.replaceChildren(Object.assign(document.createElement('p'), { className: 'error', textContent: `the checks did not run: ${r.error}` }));
    return;
  }
  const s = r.summary || {};
  const about = `${s.checks || 0} checks: ${s.passed || 0} passed` + (s.warned ? `, ${s.warned} warned` : '') +
    (s.failed ? `, ${s.failed} failed` : '') + (s.not_run ? `, ${s.not_run} not run` : '') + (r.state === 'running' ? ' (running again\u2026)' : '');
  const list = document.createElement('ul');
  list.id = 'check-list';
  for (const c of r.results) {
    const li = document.createElement('li');
    li.className = c.verdict.replace(' ', '-');
    li.dataset.check = c.check;
    li.append(Object.assign(document.createElement('span'), { className: 'mark', textContent: MARKS[c.verdict] || '?' }), ` ${c.check}`);
    if (c.findings.length) {
      const ul = document.createElement('ul');
      ul.append(...c.findings.map(findingItem));
      li.append(ul);
    }
    list.append(li);
  }
  panel.replaceChildren(Object.assign(document.createElement('p'), { className: 'about', textContent: about }), list);
}

async function fetchChecks() {
  const module = current;
  try {
    const r = await fetch(url('/api/checks'), withToken());
    if (!r.ok || module !== current) return;
    const j = await r.json();
    seen = j.count;
    render(j);
  } catch {
    // The server is gone; the stream says so.
  }
}

hooks.modules.push((list) => {
  const m = list.find((x) => x.index === current);
  if (m && m.checks !== seen) fetchChecks();
});
hooks.select.push(() => { seen = -1; render(null); fetchChecks(); });
