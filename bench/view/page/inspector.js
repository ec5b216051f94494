// The inspector: the gauge's elements and click areas as lists, each outlined on the stage when pointed at or focused,
// and what is under the pointer.
import { $, context, gauge, gaugePoint, hooks, view } from './core.js';
import { shown } from './panel.js';

const mark = document.createElement('canvas');
mark.id = 'mark';
$('stage').append(mark);
let marked = null;  // the box pointed at in a list
let listed = '';    // the elements and areas the lists show

const hex = (n, digits) => '0x' + (n >>> 0).toString(16).padStart(digits, '0');
// Where the handler lies in the module, which stays from load to load.
const handlerText = (a) => a.handler === undefined ? ''
  : a.handler_offset !== undefined ? `module + ${hex(a.handler_offset, 4)}` : `${hex(a.handler, 8)}, outside the module`;
const boxText = (b) => `${b.x},${b.y} ${b.width}x${b.height}`;
const inBox = (b, x, y) => x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;

function drawMark() {
  if (mark.width !== gauge.width || mark.height !== gauge.height) {
    mark.width = gauge.width;
    mark.height = gauge.height;
  }
  const c = mark.getContext('2d');
  c.clearRect(0, 0, mark.width, mark.height);
  if (!marked) return;
  c.strokeStyle = '#0ff';
  c.lineWidth = 1;
  c.strokeRect(marked.x + 0.5, marked.y + 0.5, Math.max(0, marked.width - 1), Math.max(0, marked.height - 1));
}

// Outlines `box` on the stage (none for null): a row pointed at or
// focused, or a click area's button.
export function markBox(box) {
  marked = box;
  drawMark();
}

function table(caption, heads, rows) {
  const t = document.createElement('table');
  t.className = 'inspect';
  t.createCaption().textContent = caption;
  t.createTHead().insertRow().append(...heads.map((h) => Object.assign(document.createElement('th'), { textContent: h })));
  const body = t.createTBody();
  for (const [box, cells] of rows) {
    const tr = body.insertRow();
    for (const text of cells) tr.insertCell().textContent = text;
    // Each row takes the focus too, and outlines its element as pointed at.
    tr.tabIndex = 0;
    tr.setAttribute('aria-label', `${caption}: ${heads.map((h, i) => `${h} ${cells[i]}`).join(', ')}`);
    for (const on of ['mouseenter', 'focus']) tr.addEventListener(on, () => markBox(box));
    for (const off of ['mouseleave', 'blur']) tr.addEventListener(off, () => markBox(null));
  }
  return t;
}

function showLists(s) {
  if (!s || !s.elements) return;
  const now = JSON.stringify([s.elements, s.areas]);
  if (now === listed) return;
  listed = now;
  const elements = table('Elements, in drawing order', ['#', 'kind', 'image', 'state', 'hidden', 'box'],
    s.elements.map((e, i) => [e, [i, e.kind, e.image, e.kind === 'icon' ? e.state : '', e.hidden ? 'hidden' : '', boxText(e)]]));
  const areas = table('Click areas', ['#', 'box', 'handler', 'events'],
    (s.areas || []).map((a) => [a, [a.index, boxText(a), handlerText(a),
      a.event_mask === undefined ? '' : (a.events ? `${a.events} (${hex(a.event_mask, 8)})` : hex(a.event_mask, 8))]]));
  elements.id = 'elements';
  areas.id = 'click-areas';
  $('inspector').replaceChildren(elements, areas);
  drawMark();
}

// The topmost element drawn at x,y: the last in drawing order that shows.
function elementAt(x, y) {
  const list = (shown && shown.elements) || [];
  for (let i = list.length - 1; i >= 0; --i) {
    const e = list[i];
    if (!e.hidden && !(e.kind === 'icon' && e.state < 0) && inBox(e, x, y)) return i;
  }
  return -1;
}

gauge.addEventListener('mousemove', (e) => {
  const [x, y] = gaugePoint(e);
  if (x >= gauge.width || y >= gauge.height) return;
  const i = elementAt(x, y);
  const [r, g, b] = context.getImageData(x, y, 1, 1).data;
  const colour = r || g || b ? '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('') : 'see-through';
  const el = i >= 0 ? shown.elements[i] : null;
  view.under = { element: i, colour };
  $('where').textContent += (el ? ` · element ${i}: ${el.kind} ${el.image}` : ' · no element') + ` · ${colour}`;
  for (const tr of document.querySelectorAll('#elements tbody tr')) tr.classList.toggle('under', tr.rowIndex - 1 === i);
});
gauge.addEventListener('mouseleave', () => {
  for (const tr of document.querySelectorAll('#elements tr.under')) tr.classList.remove('under');
});

hooks.state.push((m) => showLists(m.state));
hooks.frame.push(drawMark);
hooks.select.push(() => { listed = ''; marked = null; $('inspector').replaceChildren(); });
