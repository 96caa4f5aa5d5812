// The files of a drop, folders walked through: [{ file, relpath }] where relpath is the path
// inside the dropped folder ("Tatil/gün 1/IMG_1.jpg"), or '' for a file dropped on its own.

function fileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// A directory reader hands out its entries in batches (100 at a time in Chromium) and an
// empty batch at the end.
async function childrenOf(directory) {
  const reader = directory.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return all;
    all.push(...batch);
  }
}

async function walk(entry, inFolder, out) {
  if (entry.isFile) {
    out.push({ file: await fileOf(entry), relpath: inFolder ? entry.fullPath.replace(/^\/+/, '') : '' });
  } else if (entry.isDirectory) {
    for (const child of await childrenOf(entry)) await walk(child, true, out);
  }
}

// Must be called during the drop event: the browser empties the data once its handlers return.
// The walk itself goes on after it.
export function droppedFiles(dataTransfer) {
  const items = [...(dataTransfer?.items || [])];
  const entries = items.map((item) => item.webkitGetAsEntry?.() || (item.kind === 'file' && item.getAsFile()));
  const taken = entries.filter(Boolean);
  // Without the entries interface the plain file list is all there is.
  if (taken.length === 0) taken.push(...(dataTransfer?.files || []));
  return (async () => {
    const out = [];
    for (const thing of taken) {
      if ('isDirectory' in thing) await walk(thing, false, out);
      else out.push({ file: thing, relpath: '' });
    }
    return out;
  })();
}
