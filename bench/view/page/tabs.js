// The tabs' words: a module's file name, with as many of its folders before
// it as tell it from another module of the same name.
export function tabNames(paths) {
  const parts = paths.map((p) => p.split(/[\\/]/).filter(Boolean));
  const depth = parts.map(() => 1);
  const name = (i) => parts[i].slice(-depth[i]).join('/');
  for (let changed = true; changed;) {
    changed = false;
    const seen = new Map();
    parts.forEach((_, i) => seen.set(name(i), [...(seen.get(name(i)) || []), i]));
    for (const same of seen.values()) {
      if (same.length < 2) continue;
      for (const i of same) if (depth[i] < parts[i].length) { ++depth[i]; changed = true; }
    }
  }
  return paths.map((_, i) => name(i));
}
