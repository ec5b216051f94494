// The stage: its zoom (fit or 1x to 8x) and the background seen through the gauge.

// What the host leaves undrawn is pure black in the frame: the panel shows
// through there, so #seen draws those pixels transparent. #gauge keeps the
// frame as it came, for the pointer and for reading pixels.
const seen = $('seen');
const seenContext = seen.getContext('2d');

function drawSeen() {
  const w = gauge.width, h = gauge.height;
  if (seen.width !== w || seen.height !== h) {
    seen.width = w;
    seen.height = h;
  }
  const image = context.getImageData(0, 0, w, h);
  const p = image.data;
  for (let i = 0; i < p.length; i += 4) if (p[i] === 0 && p[i + 1] === 0 && p[i + 2] === 0) p[i + 3] = 0;
  seenContext.putImageData(image, 0, 0);
}

// The largest whole zoom at which the frame fits the stage column and the
// window below its top; a frame larger than that is scaled down.
function fitZoom(w, h) {
  const box = $('stage-box');
  const room = [box.clientWidth, window.innerHeight - box.getBoundingClientRect().top - window.scrollY - 16];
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
  zoom = z;
  sizeStage(w, h);
}

function applyBackground() {
  const bg = $('background').value;
  $('colour').hidden = bg !== 'colour';
  const stage = $('stage');
  stage.className = 'bg-' + bg;
  stage.style.backgroundColor = bg === 'colour' ? $('colour').value : '';
}

hooks.frame.push(() => {
  drawSeen();
  applyZoom();
});
$('zoom').addEventListener('change', applyZoom);
$('background').addEventListener('change', applyBackground);
$('colour').addEventListener('input', applyBackground);
window.addEventListener('resize', applyZoom);
applyBackground();
