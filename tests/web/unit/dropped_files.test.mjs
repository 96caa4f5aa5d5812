import { test } from 'node:test';
import assert from 'node:assert/strict';
import { droppedFiles } from '../../../web/src/core/dropped_files.js';

// Entries as the browser hands them out: a directory reader gives at most `batch` entries a
// call and an empty batch at the end.
function fileEntry(fullPath) {
  return { isFile: true, isDirectory: false, fullPath, file: (ok) => setTimeout(() => ok({ name: fullPath.split('/').pop() })) };
}
function dirEntry(fullPath, children, batch = 2) {
  return {
    isFile: false,
    isDirectory: true,
    fullPath,
    createReader() {
      let at = 0;
      return {
        readEntries(ok) {
          setTimeout(() => ok(children.slice(at, (at += batch))));
        },
      };
    },
  };
}
const dropOf = (...things) => ({
  files: [],
  items: things.map((thing) => ({
    kind: thing.kind || 'file',
    webkitGetAsEntry: () => (thing.fullPath ? thing : null),
    getAsFile: () => (thing.fullPath ? null : thing),
  })),
});

test('a dropped folder is walked through every batch and level, each file with its path', async () => {
  const photos = Array.from({ length: 5 }, (_, i) => fileEntry(`/Tatil/gün 1/IMG_${i}.jpg`));
  const folder = dirEntry('/Tatil', [fileEntry('/Tatil/not.txt'), dirEntry('/Tatil/gün 1', photos), dirEntry('/Tatil/boş', [])]);
  const parts = await droppedFiles(dropOf(folder, fileEntry('/tek.pdf'), { name: 'yapıştırılan.png' }));
  assert.deepEqual(
    parts.map((p) => [p.relpath, p.file.name]),
    [
      ['Tatil/not.txt', 'not.txt'],
      ...photos.map((_, i) => [`Tatil/gün 1/IMG_${i}.jpg`, `IMG_${i}.jpg`]),
      ['', 'tek.pdf'],
      ['', 'yapıştırılan.png'],
    ],
  );
});

test('text dragged along is no file, and an unreadable folder fails the whole drop', async () => {
  assert.deepEqual(await droppedFiles(dropOf({ kind: 'string' })), []);
  // A browser without entries hands out its plain file list.
  const plain = await droppedFiles({ files: [{ name: 'a.txt' }] });
  assert.deepEqual(plain, [{ file: { name: 'a.txt' }, relpath: '' }]);
  const locked = dirEntry('/Gizli', []);
  locked.createReader = () => ({ readEntries: (ok, fail) => fail(new Error('NotReadableError')) });
  await assert.rejects(droppedFiles(dropOf(locked)), /NotReadableError/);
});
