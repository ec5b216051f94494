// Scenarios in the page: a .scn (and its frames' PNGs) loaded, read by the
// bench's parser and played on the live module with a mark on each expect
// step; and saving with expect pixel steps picked on the stage and an
// expect frame step.
import { $, act, current, gauge, gaugePoint, hooks, showError, UNREACHABLE, url, view, withToken } from './core.js';

const panel = $('scenario');
panel.innerHTML = `
  <div class="row">
    <label>Load <input type="file" id="scenario-file" accept=".scn,.png,text/plain" multiple></label>
    <button id="scenario-step" disabled>Step</button>
    <button id="scenario-all" disabled>Run all</button>
  </div>
  <p id="scenario-about"></p>
  <ol id="scenario-steps"></ol>
  <h3>At hand</h3>
  <ul id="scenario-list"></ul>
  <h3>Save with</h3>
  <div class="row">
    <label><input type="checkbox" id="pick"> pick pixels on the stage</label>
    <button id="picks-clear">Clear</button>
    <span id="picks"></span>
  </div>
  <label><input type="checkbox" id="with-frame"> expect frame, its PNG saved beside</label>`;

// For tests: the loaded steps, each with its mark, and the last saving.
const sc = view.scenario = { name: '', steps: [], next: 0, busy: false, error: '', picks: [], saved: null };

// A request's answer; a server gone or a body it cut off is an answer too.
async function ask(path, extra, init) {
  try {
    return await answerOf(await fetch(url(path, extra), withToken(init)));
  } catch {
    return { ok: false, error: UNREACHABLE };
  }
}

// The server's answer as JSON, or its words as the error.
async function answerOf(r) {
  const text = await r.text();
  try { return JSON.parse(text); } catch {
    return { ok: false, error: r.status === 413 ? 'larger than the 64 KiB the page takes' : text.trim() || `the server answered ${r.status}` };
  }
}

function render() {
  $('scenario-steps').replaceChildren(...sc.steps.map((s, i) => {
    const li = document.createElement('li');
    li.className = s.mark || (i === sc.next ? 'next' : '');
    const text = document.createElement('code');
    text.textContent = s.text;
    const mark = document.createElement('span');
    mark.className = 'mark';
    mark.textContent = { pass: '✓', fail: '✗', unjudged: '–', unrun: '·' }[s.mark] || '';
    const words = document.createElement('span');
    words.className = 'why';
    words.textContent = s.why || '';
    li.title = `line ${s.line}`;
    li.append(mark, text, words);
    // Where a frame differs, as run would write it beside the scenario.
    if (s.mark === 'fail' && s.diff) {
      const figure = document.createElement('figure');
      const img = document.createElement('img');
      img.src = `data:image/png;base64,${s.diff}`;
      img.alt = s.diffName;
      const caption = document.createElement('figcaption');
      caption.textContent = s.diffName;
      figure.append(img, caption);
      li.append(figure);
    }
    return li;
  }));
  const done = sc.next >= sc.steps.length;
  $('scenario-step').disabled = $('scenario-all').disabled = sc.busy || !sc.steps.length || done;
  $('scenario-about').textContent = sc.error || (sc.steps.length
    ? `${sc.name}: ${sc.steps.length} steps` + (done ? ', all run' : `, at step ${sc.next + 1}`)
    : 'a .scn, with the PNGs of its expect frame steps, or drop them here; the first step starts the module afresh, as gaugebench run does');
  $('scenario-about').className = sc.error ? 'error' : '';
  $('picks').textContent = sc.picks.map(([x, y]) => `${x},${y}`).join(' ');
}

// The parser's answer on a scenario as the panel's steps; `kept`: the
// references the server holds already.
function take(j, name, kept = []) {
  Object.assign(sc, { name: '', steps: [], next: 0, error: '' });
  if (!j.ok) sc.error = `${name}:${/^\d+:/.test(j.error) ? '' : ' '}${j.error}`;
  else sc.steps = j.steps.map((s) => ({ ...s, judged: !s.frame_file || kept.includes(s.frame_file), mark: '', why: '', diff: '', diffName: '' }));
}

// A .scn and, for its expect frame steps, their PNGs, chosen or dropped
// together; a step whose PNG is not among them is left to gaugebench run.
async function load(files) {
  files = [...files];
  const file = files.find((f) => !/\.png$/i.test(f.name));
  if (!file) return;
  const pngs = new Map(files.filter((f) => f !== file).map((f) => [f.name, f]));
  const j = await ask('/api/parse', {}, { method: 'POST', body: await file.text() });
  take(j, file.name);
  for (const s of sc.steps) {
    if (!s.frame_file || !pngs.has(s.frame_file)) continue;
    const k = await ask('/api/reference', { name: s.frame_file }, { method: 'POST', body: pngs.get(s.frame_file) });
    if (k.ok) s.judged = true;
    else s.why = `${s.frame_file}: ${k.error}`;
  }
  sc.name = file.name;
  render();
}

// Steps from `next` on, up to `count`, in batches that leave out the
// expect frame steps the page cannot judge.
async function play(count) {
  sc.busy = true;
  sc.error = '';
  render();
  try {
    if (sc.next === 0) {
      const r = await act('restart');
      if (!r.ok) throw new Error(r.error);
    }
    const end = Math.min(sc.steps.length, sc.next + count);
    while (sc.next < end) {
      if (!sc.steps[sc.next].judged) {
        const s = sc.steps[sc.next++];
        Object.assign(s, { mark: 'unjudged', why: s.why || `load ${s.frame_file} with the scenario to judge it here; gaugebench run judges it beside the scenario` });
        continue;
      }
      const batch = [];
      while (sc.next + batch.length < end && sc.steps[sc.next + batch.length].judged) batch.push(sc.steps[sc.next + batch.length]);
      const j = await ask('/api/play', {}, { method: 'POST', body: batch.map((s) => s.text).join('\n') });
      const failed = new Map((j.failures || []).map((f) => [f.step, f]));
      if (!j.ok) {
        for (const s of batch) Object.assign(s, { mark: 'unrun', why: '' });
        throw new Error(j.error || 'the server refused the steps');
      }
      batch.forEach((s, i) => {
        const f = failed.get(i);
        if (s.expect) Object.assign(s, f ? { mark: 'fail', why: f.text, diff: f.diff || '', diffName: f.diff_name || '' } : { mark: 'pass', why: '' });
      });
      sc.next += batch.length;
    }
  } catch (e) {
    sc.error = `step ${sc.next + 1}: ${e.message}`;
  } finally {
    sc.busy = false;
    render();
  }
}

$('scenario-file').addEventListener('change', (e) => load(e.target.files));
panel.addEventListener('dragover', (e) => e.preventDefault());
panel.addEventListener('drop', (e) => {
  e.preventDefault();
  load(e.dataTransfer.files);
});
// The scenarios beside the module and in its gauges/ folder, a click
// away: one is loaded, its references with it, and played from a fresh
// install; the --scenario given is played again after each reload.
let atHand = [];
async function playListed(i) {
  if (sc.busy) return;
  const f = atHand[i];
  const j = await ask('/api/scenario-file', { i: String(i) }, { method: 'POST' });
  take(j, f.name, j.kept || []);
  sc.name = f.name;
  sc.listed = i;
  render();
  if (j.ok) await play(Infinity);
}
async function listScenarios() {
  const module = current;
  const j = await ask('/api/scenarios', {}, {});
  if (module !== current || !Array.isArray(j)) return;
  atHand = j;
  view.atHand = j;
  $('scenario-list').replaceChildren(...j.map((f) => {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.textContent = `\u25b6 ${f.name}`;
    b.dataset.index = String(f.index);
    b.setAttribute('aria-label', `play ${f.name} from ${f.folder}`);
    b.addEventListener('click', () => playListed(f.index));
    li.append(b, ` ${f.folder}` + (f.again ? ' \u00b7 played again after each reload' : ''));
    return li;
  }));
  if (!j.length) $('scenario-list').append(Object.assign(document.createElement('li'), { textContent: 'no .scn beside the module or in its gauges/ folder' }));
}
let reloads = -1;
hooks.select.push(() => { reloads = -1; listScenarios(); });
hooks.message.push((m) => {
  const count = m.reload ? m.reload.count : 0;
  if (reloads >= 0 && count !== reloads && m.reload && m.reload.loaded) {
    const again = atHand.findIndex((f) => f.again);
    if (again >= 0) playListed(again);
  }
  reloads = count;
});

$('scenario-step').addEventListener('click', () => play(1));
$('scenario-all').addEventListener('click', () => play(Infinity));

// In pick mode a click on the stage picks its pixel instead of clicking
// the gauge.
gauge.addEventListener('click', (e) => {
  if (!$('pick').checked) return;
  e.stopImmediatePropagation();
  const [x, y] = gaugePoint(e);
  if (!sc.picks.some(([a, b]) => a === x && b === y)) sc.picks.push([x, y]);
  render();
}, { capture: true });
$('picks-clear').addEventListener('click', () => { sc.picks = []; render(); });

function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
}

// Base64, as a saved reference PNG comes.
function decode(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
  return out;
}

// The Save button's work: the scenario, and the PNG its expect frame
// step names, taken from the server in one answer so that they agree.
async function save(expect) {
  const j = await ask('/api/saved', {
    expect: expect ? '1' : '0', frame: $('with-frame').checked ? '1' : '0',
    pixels: sc.picks.map(([x, y]) => `${x},${y}`).join(';'),
  });
  if (j.error) return showError(`the scenario was not saved: ${j.error}`);
  showError('');
  sc.saved = { name: j.name, scenario: j.scenario, png_name: j.png_name || '' };
  download(j.name, new Blob([j.scenario], { type: 'text/plain' }));
  if (j.png) download(j.png_name, new Blob([decode(j.png)], { type: 'image/png' }));
}
$('save').addEventListener('click', () => save($('with-expect').checked));
render();
