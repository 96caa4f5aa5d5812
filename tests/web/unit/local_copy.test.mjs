import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

// A storage double that can also fail like Safari's private mode or a full quota.
class MemoryStorage {
  constructor() {
    this.map = new Map();
    this.failWrites = false;
  }
  getItem(k) {
    return this.map.has(k) ? this.map.get(k) : null;
  }
  setItem(k, v) {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.map.set(k, String(v));
  }
}
globalThis.localStorage = new MemoryStorage();

const { localCopyOf, restoreLocalCopy, saveLocalCopy, seenIdsToKeep, loadSeen, storeSeen } =
  await import('../../../web/src/core/local_copy.js');
const { settleKey } = await import('../../../web/src/core/page.js');

const items = (n) => Array.from({ length: n }, (_, i) => ({ id: `id${i}`, kind: 'text', dir: 'out', text: `t${i}` }));

beforeEach(() => {
  globalThis.localStorage = new MemoryStorage();
});

test('the local copy keeps the newest 300 items and restores with version 0', () => {
  const copy = localCopyOf({ items: items(310), pcClip: 'clip', pcClipTime: 7 }, 1234);
  assert.equal(copy.items.length, 300);
  assert.equal(copy.items[0].id, 'id0');
  assert.equal(copy.savedAt, 1234);

  const page = { v: 9, items: items(310), pcClip: 'clip', pcClipTime: 7 };
  saveLocalCopy(page);
  const restored = { v: 42, items: [] };
  assert.equal(restoreLocalCopy(restored), true);
  assert.equal(restored.v, 0);
  assert.equal(restored.items.length, 300);
  assert.equal(restored.pcClip, 'clip');
  assert.equal(restored.savedAt, page.savedAt);
});

test('a broken or foreign local copy is ignored', () => {
  for (const stored of ['{not json', '"text"', '{"items":5}', 'null']) {
    localStorage.setItem('state', stored);
    const s = { v: 3, items: ['keep'] };
    assert.equal(restoreLocalCopy(s), false, stored);
    assert.deepEqual(s, { v: 3, items: ['keep'] });
  }
});

test('the seen set keeps its newest 500 ids', () => {
  const seen = new Set(Array.from({ length: 520 }, (_, i) => `s${i}`));
  const kept = seenIdsToKeep(seen);
  assert.equal(kept.length, 500);
  assert.equal(kept[0], 's20');
  assert.equal(kept.at(-1), 's519');
  storeSeen(seen);
  assert.equal(loadSeen().size, 500);
  localStorage.setItem('seenOut', '[1, "a", null]');
  assert.deepEqual([...loadSeen()], ['a']);
});

test('the key from the address replaces the stored one; a failed write is survived', () => {
  assert.equal(settleKey(null), '');
  assert.equal(settleKey('first'), 'first');
  assert.equal(settleKey(null), 'first');
  assert.equal(settleKey('second'), 'second');
  localStorage.failWrites = true;
  assert.equal(settleKey('third'), 'third');
  assert.doesNotThrow(() => saveLocalCopy({ items: items(2) }));
  assert.equal(settleKey(null), 'second');
});
