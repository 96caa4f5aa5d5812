import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  escapeHtml,
  extLabel,
  fmtSize,
  fmtTime,
  isImage,
  isVideo,
} from '../../../web/src/core/format.js';

const MiB = 1024 * 1024;

test('fmtSize picks the unit and the decimals', () => {
  const cases = [
    [undefined, ''],
    [null, ''],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10 * 1024, '10 KB'],
    [9.96 * MiB, '10.0 MB'],
    [10 * MiB, '10 MB'],
    [3.25 * 1024 * MiB, '3.3 GB'],
    [5 * 1024 * 1024 * MiB, '5120 GB'],
  ];
  for (const [n, want] of cases) assert.equal(fmtSize(n), want, `fmtSize(${n})`);
});

test('fmtTime speaks of age, then the clock, then the date', () => {
  const now = new Date(2025, 2, 5, 14, 3, 0).getTime();
  const cases = [
    [now, 'az önce'],
    [now - 44999, 'az önce'],
    [now - 45000, '1 dk önce'],
    [now - 59 * 60000, '59 dk önce'],
    [now - 2 * 3600000, '12:03'],
    [new Date(2025, 2, 2, 9, 5).getTime(), '2 Mar 09:05'],
  ];
  for (const [t, want] of cases) assert.equal(fmtTime(t, now), want);
});

test('extension label: 1 to 5 letters or digits after the last dot', () => {
  const cases = [
    ['photo.JPG', 'JPG'],
    ['archive.tar.gz', 'GZ'],
    ['notes.markdown', 'dosya'],
    ['film.mp4', 'MP4'],
    ['README', 'dosya'],
    ['trailing.', 'dosya'],
    ['a.b-c', 'dosya'],
    ['', 'dosya'],
    [undefined, 'dosya'],
  ];
  for (const [name, want] of cases) assert.equal(extLabel(name), want, name);
});

test('image and video detection follow the MIME type', () => {
  for (const mime of ['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/bmp']) {
    assert.equal(isImage({ mime }), true, mime);
  }
  for (const mime of ['image/heic', 'image/svg+xml', 'video/mp4', '', undefined]) {
    assert.equal(isImage({ mime }), false, String(mime));
  }
  assert.equal(isVideo({ mime: 'video/quicktime' }), true);
  assert.equal(isVideo({ mime: 'image/png' }), false);
  assert.equal(isVideo({}), false);
});

test('escapeHtml covers the five characters', () => {
  assert.equal(escapeHtml(`<a href="x" title='y'>&</a>`), '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;');
  assert.equal(escapeHtml(undefined), '');
  assert.equal(escapeHtml(5), '5');
});
