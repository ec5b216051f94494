// The stage: its zoom (fit or 1x to 8x), the background seen through the
// gauge, and the fault in place of the picture after a routine crashed.
import { $, gauge, hooks, setZoom, sizeStage, view, zoom } from './core.js';

// What the host leaves undrawn is pure black in the frame: the panel shows
// through there. A filter on #gauge makes those pixels transparent as they
// are shown (alpha from red + green + blue, so any other colour stays
// opaque), while the canvas keeps the frame as it came, for reading pixels.
const seeThrough = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
seeThrough.setAttribute('aria-hidden', 'true');
seeThrough.style.cssText = 'position: absolute; width: 0; height: 0';
seeThrough.innerHTML = '<filter id="see-through" color-interpolation-filters="sRGB">' +
  '<feColorMatrix type="matrix" values="1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  1000 1000 1000 0 0"/></filter>';
document.body.append(seeThrough);

// The largest whole zoom at which the frame fills the stage column's width
// and, while the columns stand side by side, the window below its top; a
// frame larger than that is scaled down. Stacked, the page scrolls down,
// so only the width counts.
export const STACKED = window.matchMedia('(max-width: 900px)');
function fitZoom(w, h) {
  const box = $('stage-box');
  const below = window.innerHeight - box.getBoundingClientRect().top - window.scrollY - 16;
  const room = [box.clientWidth, STACKED.matches ? Infinity : below];
  const z = Math.min(room[0] / w, room[1] / h);
  if (!(z > 0)) return 1;
  return z >= 1 ? Math.min(8, Math.floor(z)) : Math.floor(z * 100) / 100;
}

function applyZoom() {
  const choice = $('zoom').value;
  const w = gauge.width, h = gauge.height;
  const z = choice === 'fit' ? fitZoom(w, h) : Number(choice);
  view.zoom = z;
  if (z === zoom && gauge.style.width) return;
  setZoom(z);
  sizeStage(w, h);
}

function applyBackground() {
  const bg = $('background').value;
  $('colour').hidden = bg !== 'colour';
  const stage = $('stage');
  stage.className = 'bg-' + bg;
  stage.style.backgroundColor = bg === 'colour' ? $('colour').value : '';
}

// After a crash the host caught, the frame is no picture a host would draw
// (a host would have gone down): the stage says the fault instead. The
// canvas keeps the frame, for reading pixels.
const plate = document.createElement('div');
plate.id = 'stage-fault';
plate.setAttribute('role', 'alert');
plate.hidden = true;
$('stage').append(plate);
function showCrash(m) {
  const crash = m.crashed || '';
  $('stage').classList.toggle('crashed', !!crash);
  plate.hidden = !crash;
  plate.textContent = crash ? `host fault: ${crash}. A host would not draw this gauge on: Install starts it afresh.` : '';
  view.crashed = crash;
}
hooks.state.push(showCrash);
hooks.select.push(() => showCrash({}));

hooks.frame.push(applyZoom);
$('zoom').addEventListener('change', applyZoom);
$('background').addEventListener('change', applyBackground);
$('colour').addEventListener('input', applyBackground);
window.addEventListener('resize', applyZoom);
STACKED.addEventListener('change', applyZoom);
applyBackground();
