// The module shown: its frames drawn and clicked, its state in the
// controls, its log and sounds from the stream, and the choice of module.
import { $, act, context, current, gauge, gaugePoint, hooks, overlay, setCurrent, showError, sizeStage, token, tokenReady, tokenWorks, url, view, withToken } from './core.js';
import { openStream, refusedWords, showLink } from './connection.js';
import { logItems } from './log.js';
import { showProgress } from './progress.js';
import { dragSend, sliderFit } from './sliders.js';
import { tabNames } from './tabs.js';

export let shown = null;      // the last message's state
export let startModule = 0;  // the module a link names
export function startAt(m) { startModule = m; }
let log = [];         // newest last
const LOG_KEPT = 2000;

// The frame a message brings: its bytes come after the message's JSON.
async function drawFrame(f, bytes) {
  if (f.format === 'png') {
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    sizeStage(f.width, f.height);
    context.clearRect(0, 0, f.width, f.height);
    context.drawImage(bitmap, 0, 0);
  } else {
    if (bytes.length !== f.width * f.height * 4) return;
    sizeStage(f.width, f.height);
    context.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length), f.width, f.height), 0, 0);
  }
  view.frames++;
  view.frameSeq = f.seq;
  drawAreas();
  for (const h of hooks.frame) h(f);
}

function drawAreas() {
  const c = overlay.getContext('2d');
  c.clearRect(0, 0, overlay.width, overlay.height);
  if (!$('outline').checked || !shown || !shown.areas) return;
  c.strokeStyle = shown.registered ? '#ff0' : '#888';
  c.lineWidth = 1;
  for (const a of shown.areas) c.strokeRect(a.x + 0.5, a.y + 0.5, a.width - 1, a.height - 1);
}

function areaAt(x, y) {
  if (!shown || !shown.registered || !shown.areas) return null;
  return shown.areas.find((a) => x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) || null;
}

gauge.addEventListener('mousemove', (e) => {
  const [x, y] = gaugePoint(e);
  const a = areaAt(x, y);
  gauge.style.cursor = a ? 'pointer' : 'default';
  $('where').textContent = `${x}, ${y}` + (a ? ` · click area ${a.x},${a.y} ${a.width}x${a.height}` : '');
});
// A click's latency ends when the message the server made after it is drawn.
const clicks = [];
function clickDrawn() {
  for (let i = clicks.length - 1; i >= 0; --i) {
    const c = clicks[i];
    const d = c.seq && view.drawn.find(([seq]) => seq >= c.seq);
    if (d) {
      view.latencies.push(d[1] - c.time);
      clicks.splice(i, 1);
    }
  }
}
gauge.addEventListener('click', (e) => {
  const [x, y] = gaugePoint(e);
  const c = { time: performance.now(), seq: 0 };
  clicks.push(c);
  act(`click ${x} ${y}`).then((r) => { c.seq = r.seq || 0; if (!c.seq) clicks.splice(clicks.indexOf(c), 1); clickDrawn(); });
});
// The other mouse events a host sends, each a click step of its own.
gauge.addEventListener('contextmenu', (e) => {
  e.preventDefault();
  const [x, y] = gaugePoint(e);
  act(`click ${x} ${y} right`);
});
gauge.addEventListener('dblclick', (e) => {
  const [x, y] = gaugePoint(e);
  act(`click ${x} ${y} left-double`);
});
gauge.addEventListener('auxclick', (e) => {
  if (e.button !== 1) return;
  const [x, y] = gaugePoint(e);
  act(`click ${x} ${y} middle`);
});
gauge.addEventListener('wheel', (e) => {
  const [x, y] = gaugePoint(e);
  if (!areaAt(x, y)) return;
  e.preventDefault();
  act(`click ${x} ${y} ${e.deltaY < 0 ? 'wheel-up' : 'wheel-down'}`);
}, { passive: false });

// Controls rows are kept, so that a value being typed is not overwritten.
function row(table, key, label, value, onSet, slider) {
  const body = table.tBodies[0];
  let tr = body.querySelector(`tr[data-key="${CSS.escape(key)}"]`);
  if (!tr) {
    tr = document.createElement('tr');
    tr.dataset.key = key;
    tr.innerHTML = '<td class="name"></td><td><input size="9"></td><td></td>';
    tr.cells[0].textContent = label;
    const input = tr.querySelector('input');
    const what = key[0] === 'v' ? `variable ${label}` : `named cell ${label}`;
    input.setAttribute('aria-label', what);
    input.addEventListener('change', () => onSet(input.value));
    if (slider) {
      const range = document.createElement('input');
      range.type = 'range';
      range.setAttribute('aria-label', `${what}, slider`);
      range.addEventListener('input', () => {
        input.value = range.value;
        dragSend(key, () => onSet(range.value));
      });
      tr.cells[2].append(range);
    }
    body.append(tr);
  }
  const input = tr.querySelector('input:not([type=range])');
  if (document.activeElement !== input) input.value = String(value);
  const range = tr.querySelector('input[type=range]');
  if (range && document.activeElement !== range) {
    const v = Number(value);
    const span = Math.max(100, Math.abs(v) * 2 || 0);
    if (typeof slider === 'object') {
      // Fitted to where the gauge's states flip.
      range.dataset.spanned = 'fit';
      Object.assign(range, { min: String(slider.min), max: String(slider.max), step: String(slider.step) });
    } else if (!range.dataset.spanned || !(v >= Number(range.min) && v <= Number(range.max)) || Number(range.max) > span * 4) {
      range.dataset.spanned = '1';
      range.min = String(-span);
      range.max = String(span);
      range.step = span >= 1000 ? '10' : '1';
    }
    if (Number.isFinite(v)) range.value = String(v);
  }
  return tr;
}

function showState(m) {
  const s = m.state || {};
  shown = s;
  view.state = s;
  view.tick = m.tick;
  view.stopped = m.stopped;
  view.lines = m.lines;
  if (s.elements) view.history.push({ tick: m.tick, elements: s.elements });
  if (view.history.length > 500) view.history.shift();
  const fault = $('fault');
  // Faults since the module last started or was last reloaded: a build's
  // own are in its reload banner, and the last build's are not this one's.
  let firstFault = null;
  for (let i = log.length - 1; i >= 0 && log[i].kind !== 'host' && !log[i].reload; --i) if (log[i].kind === 'fault') firstFault = log[i];
  if (m.stopped) {
    fault.textContent = 'The module stopped: ' + m.stopped + '. Install or Reset starts it afresh.';
    fault.className = '';
  } else if (firstFault) {
    // The first is the cause; the rest are in the log.
    fault.textContent = 'Fault: ' + firstFault.text;
    fault.className = 'warning';
  }
  fault.hidden = !m.stopped && !firstFault;
  if (s.elements) {
    $('about').textContent = (s.name ? `${s.name} · ` : '') + `header version ${s.version} · ${s.elements.length} elements · ` +
      `${s.areas.length} click areas` + (s.registered ? '' : ' (not registered)');
    const vars = $('variables');
    const ids = new Set(s.variables.map((v) => 'v' + v.id));
    for (const v of s.variables)
      row(vars, 'v' + v.id, String(v.id) + (v.id === 1 ? ' (tick)' : ''), v.value, (x) => act(`set ${v.id} ${x}`), sliderFit(s.boundaries, v.id) || true);
    for (const tr of [...vars.tBodies[0].rows]) if (!ids.has(tr.dataset.key)) tr.remove();
    const named = $('named');
    for (const n of s.named) row(named, 'n' + n.name, n.name, n.value, (x) => act(`named ${n.name} ${x}`), false);
    // A reloaded module may bind other names.
    const names = new Set(s.named.map((n) => 'n' + n.name));
    for (const tr of [...named.tBodies[0].rows]) if (!names.has(tr.dataset.key)) tr.remove();
    $('services').hidden = s.version !== 800;
    // Reset is the service of version 800; after a stop or fault it starts any module afresh.
    $('reset').hidden = s.version !== 800 && !m.stopped && !firstFault;
  }
  showProgress(m.progress);
  $('run').textContent = m.running ? 'Pause' : 'Run';
  $('tick').textContent = String(m.tick);
  $('lines').textContent = String(m.lines);
  // The recording keeps its last lines: said when older ones have gone.
  view.dropped = m.lines_dropped || 0;
  $('dropped').hidden = !view.dropped;
  $('dropped').textContent = view.dropped ? `(the ${view.dropped} oldest dropped: the recording keeps its last 10000 lines)` : '';
  if (m.running) {
    view.ticks.push([performance.now(), m.tick]);
    if (view.ticks.length > 200) view.ticks.shift();
    const first = view.ticks.find((t) => t[0] > performance.now() - 2000);
    const last = view.ticks[view.ticks.length - 1];
    if (first && last[0] > first[0]) $('rate').textContent = ((last[1] - first[1]) * 1000 / (last[0] - first[0])).toFixed(1);
  } else {
    view.ticks = [];
    $('rate').textContent = '0';
  }
  drawAreas();
  for (const h of hooks.state) h(m);
}

let logDirty = false;
function renderLog() {
  logDirty = false;
  const text = $('filter').value.toLowerCase();
  const kinds = new Set([...document.querySelectorAll('[data-kind]')].filter((c) => c.checked).map((c) => c.dataset.kind));
  if ($('log-pause').checked) return;
  $('log').replaceChildren(...logItems(log, text, kinds));
}
// The log is drawn at most four times a second: rebuilt at every message
// of a running clock it would take the frames' time.
let logDrawn = 0;
function logChanged() {
  if (!logDirty) {
    logDirty = true;
    setTimeout(() => requestAnimationFrame(() => { logDrawn = performance.now(); renderLog(); }),
      Math.max(0, 250 - (performance.now() - logDrawn)));
  }
}
$('filter').addEventListener('input', logChanged);
$('log-pause').addEventListener('change', logChanged);
for (const c of document.querySelectorAll('[data-kind]')) c.addEventListener('change', logChanged);

// The module's own WAV, fetched once a module and name, played through
// Web Audio as the gauge starts it. A sound that will not decode is said
// once in the log; the page goes on silent.
let audio = null;
export const sounds = new Map();
function soundOf(resource) {
  const key = `${current}/${resource}`;
  if (!sounds.has(key)) {
    sounds.set(key, fetch(url('/api/sound', { name: resource }), withToken()).then(async (r) => {
      if (!r.ok) throw new Error(await r.text());
      const bytes = await r.arrayBuffer();
      const heard = { resource, bytes: bytes.byteLength, head: String.fromCharCode(...new Uint8Array(bytes, 0, 4)) };
      view.sounds.push(heard);
      const buffer = await audio.decodeAudioData(bytes);
      heard.seconds = buffer.duration;
      return buffer;
    }).catch((e) => {
      log.push({ kind: 'fault', text: `sound ${resource} cannot be played in the page: ${e.message}` });
      logChanged();
      return null;
    }));
  }
  return sounds.get(key);
}
function hear(entries) {
  if (!$('hear').checked) return;
  for (const e of entries) {
    if (e.kind !== 'sound' || e.action !== 'play' || !e.resource) continue;
    if (!audio) audio = new AudioContext();
    soundOf(e.resource).then((buffer) => {
      if (!buffer) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
    });
  }
}

let drawing = Promise.resolve();
function connect() {
  log = [];
  logChanged();
  let first = true;  // the log of before the page opened, not to be heard again
  const module = current;
  openStream((m, frame) => {
    view.messages++;
    if (m.log.length) {
      if (!first) hear(m.log);
      log.push(...m.log);
      if (log.length > LOG_KEPT) log.splice(0, log.length - LOG_KEPT);
      logChanged();
    }
    first = false;
    // Frames are drawn in order, each after the one before.
    drawing = drawing.then(() => m.frame && frame && module === current ? drawFrame(m.frame, frame) : null).then(() => {
      if (module !== current) return;
      showState(m);
      for (const hook of hooks.message) hook(m);
      view.drawn.push([m.seq, performance.now()]);
      if (view.drawn.length > 100) view.drawn.shift();
      clickDrawn();
    }).catch((e) => {
      // The next message is drawn all the same.
      showError(`the page could not draw a message: ${e.message}`);
    });
  }, connect);
}

// Without the list there is nothing to show: why, and another try.
export async function loadModules() {
  let list, why;
  await tokenReady;
  if (!token) {
    showLink('This page has no token, and no page of this view is open in this browser to hand one over: ' +
      'open the address gaugebench view printed, with its ?token=.');
    return;
  }
  try {
    const r = await fetch(url('/api/modules'), withToken());
    if (r.ok) {
      list = await r.json();
      tokenWorks();
    }
    else why = refusedWords((await r.text()).trim());
  } catch {
    why = 'gaugebench view cannot be reached: it has ended or not yet started. Start it and open the address it prints;';
  }
  if (!list) {
    showLink(`${why} this page tries again in 2 s.`);
    setTimeout(loadModules, 2000);
    return;
  }
  const nav = $('modules');
  const names = tabNames(list.map((m) => m.path));
  nav.replaceChildren(...list.map((m, i) => {
    const b = document.createElement('button');
    b.textContent = b.dataset.name = names[i];
    b.title = m.name ? `${m.name}: ${m.path}` : m.path;
    b.dataset.index = String(m.index);
    b.addEventListener('click', () => select(m.index));
    return b;
  }));
  select(startModule < list.length ? startModule : 0);
}

export function select(i) {
  setCurrent(i);
  for (const b of $('modules').children) b.classList.toggle('current', Number(b.dataset.index) === i);
  for (const t of [$('variables'), $('named')]) t.tBodies[0].replaceChildren();
  // Banners, frame and inspector are the module's own: nothing of the
  // module shown before stays until this one's first message.
  showError('');
  $('fault').hidden = true;
  shown = null;
  sizeStage(0, 0);
  $('about').textContent = '';
  Object.assign(view, { frames: 0, messages: 0, state: null, history: [], ticks: [], stopped: '' });
  connect();
  for (const h of hooks.select) h(i);
}

$('outline').addEventListener('change', drawAreas);
$('run').addEventListener('click', () => act(shown && $('run').textContent === 'Pause' ? 'clock pause' : 'clock run'));
$('update').addEventListener('click', () => act('update'));
$('tick1').addEventListener('click', () => act('ticks 1'));
$('tickn').addEventListener('click', () => act(`ticks ${$('n').value}`));
for (const id of ['install', 'kill', 'reset']) $(id).addEventListener('click', () => act(id));
$('send-service').addEventListener('click', () => act(`service ${$('service').value}`));
for (const b of document.querySelectorAll('[data-service]'))
  b.addEventListener('click', () => act(`service ${b.dataset.service}`));
$('add-variable').addEventListener('submit', (e) => {
  e.preventDefault();
  act(`set ${$('new-variable').value} ${$('new-value').value}`);
});
$('step-form').addEventListener('submit', (e) => {
  e.preventDefault();
  act($('step').value);
});

loadModules();
