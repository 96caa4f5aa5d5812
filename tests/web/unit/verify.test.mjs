import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectSent, verification } from '../../../web/src/core/verify.js';

const file = (size) => ({ size });
const item = (id, size, sha256) => ({ id, kind: 'file', dir: 'in', size, sha256 });

test('a sent file is verified by its digest, a different one marked with the file to send again', () => {
  const a = file(10);
  const b = file(20);
  expectSent(a, 'aaaa', new Set(['old']));
  expectSent(b, 'bbbb', new Set(['old']));
  // An item that existed before, and one without a digest, are not this page's.
  assert.equal(verification(item('old', 10, 'aaaa')), null);
  assert.equal(verification(item('t1', 10, '')), null);
  assert.deepEqual(verification(item('n1', 20, 'ffff')), { ok: false, file: b });
  assert.deepEqual(verification(item('n2', 10, 'aaaa')), { ok: true, file: a });
  // The answer stays with its item.
  assert.deepEqual(verification(item('n1', 20, 'ffff')), { ok: false, file: b });
});

test('files of the same size sent together each find their own digest', () => {
  expectSent(file(5), 'one', new Set());
  expectSent(file(5), 'two', new Set());
  assert.equal(verification(item('s2', 5, 'two')).ok, true);
  assert.equal(verification(item('s1', 5, 'one')).ok, true);
});
