// The click areas as buttons beside the stage, one for each event an
// area's mask takes, so that the keyboard reaches them: Enter clicks the
// area's middle with that event, and a focused button outlines its area.
import { $, act, hooks } from './core.js';
import { markBox } from './inspector.js';

// The names a click step takes; the module's list is kept to these.
const EVENTS = ['left', 'right', 'middle', 'left-double', 'right-double', 'left-release', 'right-release', 'move', 'wheel-up', 'wheel-down'];

const list = document.createElement('div');
list.id = 'area-buttons';
list.setAttribute('role', 'group');
list.setAttribute('aria-label', 'Click areas');
$('stage-box').after(list);
let listed = '';

function showAreas(s) {
  const areas = s && s.registered && s.areas ? s.areas : [];
  const now = JSON.stringify(areas);
  if (now === listed) return;
  listed = now;
  list.replaceChildren(...areas.map((a) => {
    const row = document.createElement('div');
    row.className = 'row';
    const name = `area ${a.index} at ${a.x},${a.y} ${a.width}x${a.height}`;
    row.append(Object.assign(document.createElement('span'), { textContent: name }));
    const events = String(a.events || '').split(' ').filter((e) => EVENTS.includes(e));
    const [x, y] = [a.x + (a.width >> 1), a.y + (a.height >> 1)];
    for (const e of events) {
      const b = document.createElement('button');
      b.textContent = e;
      b.dataset.event = e;
      b.dataset.area = String(a.index);
      b.setAttribute('aria-label', `${e} click on ${name}`);
      b.addEventListener('click', () => act(`click ${x} ${y} ${e}`));
      b.addEventListener('focus', () => markBox(a));
      b.addEventListener('blur', () => markBox(null));
      row.append(b);
    }
    return row;
  }));
  list.hidden = !areas.length;
}

hooks.state.push((m) => showAreas(m.state));
hooks.select.push(() => showAreas(null));
