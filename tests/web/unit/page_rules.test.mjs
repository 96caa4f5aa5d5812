import { test } from 'node:test';
import assert from 'node:assert/strict';
import { idsFromCacheURLs, prefetchCandidates } from '../../../web/src/core/cached.js';
import { parseQuery, page } from '../../../web/src/core/page.js';
import { progressShare } from '../../../web/src/core/upload.js';
import { downloadURLData } from '../../../web/src/pc/pc_items.js';
import { nameCandidates } from '../../../web/src/wizard/ping.js';
import { sentMessage } from '../../../web/src/main.js';

const MiB = 1024 * 1024;

test('query parameters select the view, the key, the wizard and the share toast', () => {
  assert.deepEqual(parseQuery('?pc=1&k=abc'), { isPC: true, key: 'abc', pairing: null, sent: null });
  assert.deepEqual(parseQuery('?pc=true&k=&p=2&sent=3'), { isPC: false, key: '', pairing: '2', sent: '3' });
});

test('the share toast counts what arrived', () => {
  assert.equal(sentMessage('0'), 'Gönderilecek bir şey bulunamadı');
  assert.equal(sentMessage('x'), 'Gönderilecek bir şey bulunamadı');
  assert.equal(sentMessage('1'), "✓ PC'ye gönderildi");
  assert.equal(sentMessage('3'), "✓ PC'ye gönderildi (3 öğe)");
});

test('cached ids come from the files cache addresses', () => {
  const ids = idsFromCacheURLs(['https://ravo.local:8776/f/abc', 'https://ravo.local:8776/f/def/x.jpg', 'https://h/other']);
  assert.deepEqual([...ids], ['abc', 'def']);
});

test('pre-fetch takes small, known, uncached, non-video files, at most 30', () => {
  const file = (id, size, mime = 'image/jpeg') => ({ id, kind: 'file', size, mime });
  const items = [
    file('zero', 0),
    file('nosize', undefined),
    file('big', 15 * MiB + 1),
    file('edge', 15 * MiB),
    file('video', 100, 'video/mp4'),
    file('cached', 100),
    { id: 'text', kind: 'text', text: 'x' },
    ...Array.from({ length: 40 }, (_, i) => file(`f${i}`, 10, 'application/pdf')),
  ];
  const picked = prefetchCandidates(items, (id) => id === 'cached').map((it) => it.id);
  assert.equal(picked.length, 30);
  assert.deepEqual(picked.slice(0, 3), ['edge', 'f0', 'f1']);
});

test('upload progress counts finished files and stays within 100 %', () => {
  assert.equal(progressShare(0, 0, 0), 1);
  assert.equal(progressShare(50, 25, 100), 0.75);
  assert.equal(progressShare(100, 10, 100), 1);
});

test('drag-out data names type, file and absolute download address', () => {
  page.key = 'KEY';
  const data = downloadURLData({ id: 'abc', name: 'a b.png', mime: 'image/png' }, 'http://127.0.0.1:8775');
  assert.equal(data, 'image/png:a b.png:http://127.0.0.1:8775/f/abc/a%20b.png?dl=1&k=KEY');
  assert.match(downloadURLData({ id: 'x', name: 'n' }, 'o'), /^application\/octet-stream:n:o\/f\/x\/n\?dl=1/);
});

test('the permanent-name candidates follow the own ping answer', () => {
  assert.deepEqual(nameCandidates(null), ['ravo.local']);
  assert.deepEqual(nameCandidates({ host: 'ravo.local', pc: 'DESKTOP-AB12' }), ['ravo.local', 'desktop-ab12.local']);
  assert.deepEqual(nameCandidates({ host: 'ravo.local', pc: '' }), ['ravo.local']);
  // Anything that is not a plain host name could steer the page elsewhere.
  assert.deepEqual(nameCandidates({ host: 'evil.example/x?', pc: 'a@b' }), []);
  assert.deepEqual(nameCandidates({ host: 5, pc: ['x'] }), []);
});
