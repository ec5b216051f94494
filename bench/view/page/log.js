// The event log in words: each step a collapsible entry over the host
// calls it caused, repeats folded into one with a count, and a pause.

let logStamp = 0;                 // entries are numbered as they arrive
const openSteps = new Set();      // the numbers of the steps shown open
const LOG_SHOWN = 300;            // entries drawn at most

// Oldest first: a step with the entries marked "grouped" after it; an
// entry outside any step stands alone.
function logGroups(entries) {
  const groups = [];
  let step = null;
  for (const e of entries) {
    if (e._n === undefined) e._n = ++logStamp;
    if (e.kind === 'step') groups.push(step = { head: e, items: [] });
    else if (e.grouped && step) step.items.push(e);
    else {
      step = null;
      groups.push({ head: e, items: null });
    }
  }
  return groups;
}

// Consecutive entries alike, by `key`, become one with a count.
function folded(list, key) {
  const out = [];
  for (const x of list) {
    const last = out[out.length - 1];
    if (last && key(last.x) === key(x)) { last.times++; last.x = x; } else out.push({ x, times: 1 });
  }
  return out;
}

const groupKey = (g) => g.head.kind + '\u0000' + g.head.text + '\u0000' + (g.items ? g.items.map((e) => e.text).join('\u0000') : '');

function stepWords(e) {
  return e.text + (e.tick !== undefined ? ` · tick ${e.tick} · update ${e.updates}` : '');
}

function entryItem(e, times) {
  const li = document.createElement('li');
  li.className = e.kind;
  li.textContent = e.text + (times > 1 ? ` \u00d7${times}` : '');
  return li;
}

// The log's <li> elements, newest first, for the filter's text and kinds.
export function logItems(entries, text, kinds) {
  const matches = (e) => kinds.has(e.kind) && (!text || e.text.toLowerCase().includes(text));
  const groups = folded(logGroups(entries), groupKey);
  const out = [];
  for (let i = groups.length - 1; i >= 0 && out.length < LOG_SHOWN; --i) {
    const { x: g, times } = groups[i];
    if (!g.items) {
      if (matches(g.head)) out.push(entryItem(g.head, times));
      continue;
    }
    const items = g.items.filter(matches);
    if (!matches(g.head) && !items.length) continue;
    const li = document.createElement('li');
    li.className = 'step';
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = stepWords(g.head) +
      (g.items.length ? ` · ${g.items.length} host call${g.items.length === 1 ? '' : 's'}` : '') +
      (times > 1 ? ` \u00d7${times}` : '');
    details.append(summary);
    const n = g.head._n;
    details.open = openSteps.has(n);
    details.addEventListener('toggle', () => { if (details.open) openSteps.add(n); else openSteps.delete(n); });
    const ul = document.createElement('ul');
    ul.append(...folded(items, (e) => e.kind + '\u0000' + e.text).map(({ x, times }) => entryItem(x, times)));
    details.append(ul);
    li.append(details);
    out.push(li);
  }
  return out;
}
