// The URL's fragment keeps the view (#m=1&zoom=fit&bg=checker&outline=1), so a reload or a link returns to it.
import { $, current, hooks } from './core.js';
import { select, startAt, startModule } from './panel.js';

function readFragment() {
  const f = new URLSearchParams(location.hash.slice(1));
  const m = Number(f.get('m'));
  if (Number.isInteger(m) && m >= 0) startAt(m);
  const z = f.get('zoom');
  if (ZOOM_CHOICES.includes(z)) $('zoom').value = z;
  const bg = f.get('bg') || '';
  if (['black', 'grey', 'checker'].includes(bg)) {
    $('background').value = bg;
  } else if (/^[0-9a-f]{6}$/i.test(bg)) {
    $('background').value = 'colour';
    $('colour').value = '#' + bg.toLowerCase();
  }
  if (f.has('outline')) $('outline').checked = f.get('outline') === '1';
  return startModule;
}

function writeFragment() {
  const bg = $('background').value === 'colour' ? $('colour').value.slice(1) : $('background').value;
  const f = new URLSearchParams({ m: String(current), zoom: $('zoom').value, bg, outline: $('outline').checked ? '1' : '0' });
  history.replaceState(null, '', '#' + f.toString());
  $('view-link').href = location.origin + location.pathname + location.hash;
}

const ZOOM_CHOICES = ['fit', '1', '2', '3', '4', '5', '6', '7', '8'];
readFragment();
for (const id of ['zoom', 'background', 'colour', 'outline']) $(id).addEventListener('change', writeFragment);
hooks.select.push(writeFragment);
// A link opened in this page, or the fragment edited by hand.
window.addEventListener('hashchange', () => {
  const m = readFragment();
  for (const id of ['zoom', 'background', 'outline']) $(id).dispatchEvent(new Event('change'));
  if (m !== current && $('modules').querySelector(`[data-index="${m}"]`)) select(m);
});
