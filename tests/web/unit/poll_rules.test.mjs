import { test } from 'node:test';
import assert from 'node:assert/strict';
import { retryDelay, stateTimeout } from '../../../web/src/core/backoff.js';
import { phoneConnected } from '../../../web/src/pc/pc_state.js';

test('retry waits grow by 800 ms and stay at 5 s', () => {
  const waits = [1, 2, 3, 4, 5, 6, 7, 50].map(retryDelay);
  assert.deepEqual(waits, [800, 1600, 2400, 3200, 4000, 5000, 5000, 5000]);
});

test('the first state request gives up after 5 s, a waiting one after 28 s', () => {
  assert.equal(stateTimeout(0), 5000);
  assert.equal(stateTimeout(1), 28000);
});

test('a phone counts as connected for 45 s after its last request', () => {
  const now = 1_000_000;
  assert.equal(phoneConnected(now - 44_999, now), true);
  assert.equal(phoneConnected(now - 45_000, now), false);
  assert.equal(phoneConnected(0, now), false);
});
