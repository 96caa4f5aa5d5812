// Local storage that never throws: a failed read counts as empty, a failed write is ignored
// (storage disabled, private mode, quota full, broken JSON).

function store() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readText(name) {
  try {
    return store()?.getItem(name) ?? '';
  } catch {
    return '';
  }
}

export function writeText(name, value) {
  try {
    store()?.setItem(name, value);
  } catch {
    // storage full or disabled: the value lives in memory only
  }
}

export function readJSON(name) {
  try {
    const text = readText(name);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

export function writeJSON(name, value) {
  writeText(name, JSON.stringify(value));
}
