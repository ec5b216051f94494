// A long step's progress, in the child's words, and the button that calls it off.
import { $, showError, UNREACHABLE, url, view, withToken } from './core.js';

export function showProgress(words) {
  const p = $('progress');
  p.hidden = !words;
  if (words) $('progress-words').textContent = words;
  view.progress = words || '';
}

$('cancel').addEventListener('click', async () => {
  try {
    const r = await fetch(url('/api/cancel'), withToken({ method: 'POST' }));
    if (!r.ok) showError((await r.json().catch(() => ({}))).error || `the server answered ${r.status}`);
  } catch {
    showError(UNREACHABLE);
  }
});
