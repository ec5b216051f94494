// Sliders that fit the gauge: a variable's slider spans the values where
// its icons' states flip, with room either side, and sends as it is dragged.

// {min, max, step} around the variable's boundaries, or null when the
// gauge flips nothing on it. A quarter of the span each side, at least 10,
// rounded outwards to the step.
export function sliderFit(boundaries, id) {
  const at = (boundaries || []).filter((b) => b.variable === id)
    .flatMap((b) => [b.below, b.above]).filter((v) => typeof v === 'number' && Number.isFinite(v));
  if (!at.length) return null;
  const lo = Math.min(...at), hi = Math.max(...at);
  const room = Math.max((hi - lo) / 4, 10);
  const step = 10 ** Math.floor(Math.log10(room / 5));
  return { min: Math.floor((lo - room) / step) * step, max: Math.ceil((hi + room) / step) * step, step };
}

// At most one send each 100 ms a slider, and the last value always sent.
const DRAG_PERIOD = 100;
const dragging = new Map();  // key -> {timer, send}
export function dragSend(key, send) {
  let d = dragging.get(key);
  if (!d) dragging.set(key, d = { timer: 0, send: null, last: 0 });
  d.send = send;
  if (d.timer) return;
  const wait = Math.max(0, d.last + DRAG_PERIOD - performance.now());
  d.timer = setTimeout(() => {
    d.timer = 0;
    d.last = performance.now();
    d.send();
  }, wait);
}
