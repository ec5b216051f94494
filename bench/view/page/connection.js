// The page's link to the server: a lost or refused event stream is said in
// a banner with what to do, and the page tries again, each time waiting longer.

// The page's own id, for the server's count of streams per page.
const pageId = [...crypto.getRandomValues(new Uint8Array(12))].map((b) => b.toString(16).padStart(2, '0')).join('');

let retryWait = 500;   // ms before the next try
let retryTimer = 0;

function showLink(text) {
  const e = $('link');
  e.textContent = text;
  e.hidden = !text;
  view.link = text;
}

function streamUp() {
  retryWait = 500;
  if (view.link) showLink('');
}

// On an error EventSource may try again itself or give up (a refusal):
// either way the page closes it and tries on its own schedule.
function watchStream(source, again) {
  source.onerror = async () => {
    if (source !== stream) return;
    source.close();
    const wait = retryWait;
    retryWait = Math.min(retryWait * 2, 8000);
    let why;
    try {
      // Asked once more by fetch: an EventSource hears only that it failed.
      const r = await fetch(url('/api/events', { page: pageId }), withToken({ signal: AbortSignal.timeout(3000) }));
      const words = r.ok ? '' : (await r.text()).trim();
      why = r.status === 503
        ? `The server refused this page its event stream: too many pages are open on it (${words}). Close another page of gaugebench view;`
        : r.ok ? 'The event stream broke off;' : `The server refused the event stream (${r.status}: ${words});`;
      if (r.ok && r.body) r.body.cancel();
    } catch {
      why = 'The connection to gaugebench view is lost: it has ended or cannot be reached. If it has ended, start it again and open the address it prints;';
    }
    showLink(`${why} this page tries again in ${(wait / 1000).toFixed(1)} s.`);
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => { if (source === stream) again(); }, wait);
  };
}
