// The page's link to the server: one long fetch whose body is the stream of
// messages, each its JSON and its frame's bytes. A lost or refused stream is
// said in a banner with what to do, and the page tries again, each time
// waiting longer.
import { $, url, view, withToken } from './core.js';

// The page's own id, for the server's count of streams per page.
const pageId = [...crypto.getRandomValues(new Uint8Array(12))].map((b) => b.toString(16).padStart(2, '0')).join('');

let retryWait = 500;   // ms before the next try
let retryTimer = 0;
let streamControl = null;  // the stream open now, to abort it

// A 403: the token is not this server's.
export function refusedWords(words) {
  return `The server refused this page (${words}): open the address gaugebench view printed, since it may have been started again;`;
}

export function showLink(text) {
  const e = $('link');
  e.textContent = text;
  e.hidden = !text;
  view.link = text;
}

function streamUp() {
  retryWait = 500;
  if (view.link) showLink('');
}

// Each message: two 32-bit little-endian lengths (the JSON's and the
// frame's), the JSON, the frame. Two zero lengths keep the line open.
// Calls `each(message, frame bytes or null)` until the body ends.
async function readMessages(body, each) {
  const reader = body.getReader();
  const chunks = [];
  let have = 0;
  const take = (n) => {
    const out = new Uint8Array(n);
    for (let at = 0; at < n;) {
      const c = chunks[0], k = Math.min(c.length, n - at);
      out.set(k === c.length ? c : c.subarray(0, k), at);
      at += k;
      if (k === c.length) chunks.shift(); else chunks[0] = c.subarray(k);
    }
    have -= n;
    return out;
  };
  const text = new TextDecoder();
  let sizes = null;
  for (;;) {
    for (;;) {
      if (!sizes) {
        if (have < 8) break;
        const h = new DataView(take(8).buffer);
        sizes = [h.getUint32(0, true), h.getUint32(4, true)];
      }
      if (have < sizes[0] + sizes[1]) break;
      const [n, f] = sizes;
      sizes = null;
      if (n) each(JSON.parse(text.decode(take(n))), f ? take(f) : null);
    }
    const { done, value } = await reader.read();
    if (done) return;
    chunks.push(value);
    have += value.length;
  }
}

// Opens the stream in place of the one before; `again` opens it anew after
// a loss.
export function openStream(onMessage, again) {
  if (streamControl) streamControl.abort();
  clearTimeout(retryTimer);
  const control = streamControl = new AbortController();
  const ours = () => control === streamControl;
  (async () => {
    let why;
    try {
      const r = await fetch(url('/api/events', { page: pageId }), withToken({ signal: control.signal }));
      const words = r.ok ? '' : (await r.text()).trim();
      if (r.status === 503) {
        why = `The server refused this page its stream: too many pages are open on it (${words}). Close another page of gaugebench view;`;
      } else if (r.status === 403) {
        why = refusedWords(words);
      } else if (!r.ok) {
        why = `The server refused the stream (${r.status}: ${words});`;
      } else {
        if (ours()) streamUp();
        await readMessages(r.body, (m, frame) => { if (ours()) onMessage(m, frame); });
        why = 'The stream broke off;';
      }
    } catch {
      if (control.signal.aborted) return;
      why = 'The connection to gaugebench view is lost: it has ended or cannot be reached. If it has ended, start it again and open the address it prints;';
    }
    if (!ours()) return;
    const wait = retryWait;
    retryWait = Math.min(retryWait * 2, 8000);
    showLink(`${why} this page tries again in ${(wait / 1000).toFixed(1)} s.`);
    retryTimer = setTimeout(() => { if (ours()) again(); }, wait);
  })();
}
