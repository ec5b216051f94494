// The page's keys: the clock, a reload and their list, not while typing.
import { $, act, view } from './core.js';

const KEYS = [
  [' ', 'Space', 'run or pause the clock', () => $('run').click()],
  ['.', '.', 'one update', () => act('update')],
  ['+', '+', 'one tick', () => act('ticks 1')],
  ['r', 'r', 'reload the module file and replay the recording into it', () => act('reload')],
  ['?', '?', 'show or hide this list', () => toggleKeys()],
];

const keyList = document.createElement('div');
keyList.id = 'key-list';
keyList.hidden = true;
keyList.setAttribute('role', 'dialog');
keyList.innerHTML = '<h2>Keys</h2><table><tbody></tbody></table><p>Not while typing in a field. Esc closes.</p>';
for (const [, name, what] of KEYS) {
  const tr = keyList.querySelector('tbody').insertRow();
  tr.insertCell().textContent = name;
  tr.insertCell().textContent = what;
}
document.body.append(keyList);

function toggleKeys(show = keyList.hidden) {
  keyList.hidden = !show;
}

function typing(t) {
  if (t.isContentEditable || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT') return true;
  return t.tagName === 'INPUT' && !['checkbox', 'radio', 'button', 'range', 'color'].includes(t.type);
}

document.addEventListener('keydown', (e) => {
  if (e.ctrlKey || e.metaKey || e.altKey || typing(e.target)) return;
  if (e.key === 'Escape') return toggleKeys(false);
  const k = KEYS.find(([key]) => key === e.key);
  if (!k) return;
  e.preventDefault();
  view.keys = (view.keys || 0) + 1;
  k[3]();
});
$('keys-help').addEventListener('click', () => toggleKeys());
