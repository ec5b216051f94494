// The module loaded afresh: the Reload button, the banner that says what was loaded or why not, and each tab's stopped mark.
import { $, act, current, hooks, url, view, withToken } from './core.js';
import { sounds } from './panel.js';

// The last reload of the module shown, for tests: {count, ok, text}.
view.reload = null;

let reloads = 0;
function showReload(m) {
  const r = m.reload;
  view.reload = r || null;
  // A new build may carry other sounds under the same names.
  if (r && r.count !== reloads) sounds.clear();
  reloads = r ? r.count : 0;
  const banner = $('reloaded');
  banner.hidden = !r;
  if (!r) return;
  banner.textContent = r.text;
  // Green only for a build that loaded and did not fault.
  banner.className = r.ok ? '' : r.loaded ? 'fault' : 'refused';
}
hooks.message.push(showReload);
$('reload').addEventListener('click', () => act('reload'));

// A tab says whether its module runs: from the module list, and at once
// from the stream for the one shown.
const modulePaths = new Map();  // index -> {path, name}
function markTab(index, stopped) {
  const b = $('modules').querySelector(`button[data-index="${index}"]`);
  const m = modulePaths.get(index);
  if (!b || !m) return;
  const file = b.dataset.name || m.path.split(/[\\/]/).pop();
  b.classList.toggle('stopped', !!stopped);
  b.textContent = stopped ? '\u23F9 ' + file : file;
  const about = m.name ? `${m.name}: ${m.path}` : m.path;
  b.title = stopped ? `${about}: stopped: ${stopped}` : about;
}
async function markTabs() {
  try {
    const r = await fetch(url('/api/modules'), withToken());
    if (!r.ok) return;
    const list = await r.json();
    for (const m of list) {
      modulePaths.set(m.index, m);
      if (m.index !== current) markTab(m.index, m.stopped);
    }
    for (const h of hooks.modules) h(list);
  } catch {
    // The server is gone; the stream says so.
  }
}
hooks.message.push((m) => markTab(current, m.stopped));
setInterval(markTabs, 1000);
markTabs();
