import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  fileIdOf,
  fileKey,
  isOldShell,
  keysToTrim,
  largestKept,
  worthKeeping,
} from '../../../web/src/sw/rules.js';

test('a file entry is keyed by the item id alone', () => {
  assert.equal(fileIdOf('/f/abc123/name.jpg'), 'abc123');
  assert.equal(fileIdOf('/f/abc123'), 'abc123');
  assert.equal(fileIdOf('/api/state'), '');
  assert.equal(fileKey('https://ravo.local:8776', '/f/abc123/Foto%C4%9F.jpg'), 'https://ravo.local:8776/f/abc123');
});

test('only whole replies with a known length up to 60 MiB are kept', () => {
  const cases = [
    [200, '1', true],
    [200, String(largestKept), true],
    [200, String(largestKept + 1), false],
    [200, '0', false],
    [200, null, false],
    [206, '100', false],
    [304, '100', false],
    [404, '100', false],
  ];
  for (const [status, length, want] of cases) assert.equal(worthKeeping(status, length), want, `${status} ${length}`);
});

test('old shells go, the current shell and the files cache stay', () => {
  assert.equal(isOldShell('ravo-shell-v2'), true);
  assert.equal(isOldShell('ravo-shell'), true);
  assert.equal(isOldShell('ravo-shell-v3'), false);
  assert.equal(isOldShell('ravo-files'), false);
});

test('trimming drops the oldest entries beyond 400', () => {
  const keys = Array.from({ length: 401 }, (_, i) => i);
  assert.deepEqual(keysToTrim(keys), [0]);
  assert.deepEqual(keysToTrim(keys.slice(0, 400)), []);
});
