// The event log in words: each step a collapsible entry over the host
// calls it caused, repeats and repeated cycles folded into one with a
// count, and a pause.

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

// Repeated cycles of up to 8 entries (an update, then each state routine
// of a frame, again and again) become one with a count: `cycle` holds the
// last turn's entries, or `x` a single entry.
function foldedCycles(list, key) {
  const keys = list.map(key);
  const same = (a, b, n) => { for (let k = 0; k < n; ++k) if (keys[a + k] !== keys[b + k]) return false; return true; };
  const out = [];
  for (let i = 0; i < list.length;) {
    let best = { len: 1, times: 1 };
    for (let len = 1; len <= 8 && i + 2 * len <= list.length; ++len) {
      let times = 1;
      while (i + (times + 1) * len <= list.length && same(i, i + times * len, len)) ++times;
      if (times > 1 && times * len > best.times * best.len) best = { len, times };
    }
    const last = i + (best.times - 1) * best.len;
    out.push(best.len === 1 ? { x: list[last], times: best.times } : { cycle: list.slice(last, last + best.len), times: best.times });
    i += best.len * best.times;
  }
  return out;
}

function cycleItem(entries, times) {
  const li = document.createElement('li');
  li.className = 'cycle ' + entries[0].kind;
  li.textContent = `\u00d7${times}, each time: ` + entries.map((e) => e.text).join(' \u2192 ');
  return li;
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
    ul.append(...foldedCycles(items, (e) => e.kind + '\u0000' + e.text)
      .map(({ x, cycle, times }) => (cycle ? cycleItem(cycle, times) : entryItem(x, times))));
    details.append(ul);
    li.append(details);
    out.push(li);
  }
  return out;
}
