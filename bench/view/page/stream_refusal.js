// Why the server refused the page's event stream, shown on the page: an
// EventSource hears only that it failed, so the page asks once more by fetch
// and reads the words.

// The page's own id, for the server's count of streams per page.
const pageId = [...crypto.getRandomValues(new Uint8Array(12))].map((b) => b.toString(16).padStart(2, '0')).join('');

async function streamFailed(failed) {
  // An EventSource retries by itself unless the answer was a refusal.
  if (failed.readyState !== EventSource.CLOSED || failed !== stream) return;
  const gone = 'the page lost its event stream from gaugebench view; is it still running? Reload the page once it is.';
  try {
    const r = await fetch(failed.url, withToken());
    const text = r.ok ? '' : (await r.text()).trim();
    if (r.body) r.body.cancel();
    view.streamRefused = text || gone;
  } catch {
    view.streamRefused = gone;
  }
  showError(view.streamRefused);
}
