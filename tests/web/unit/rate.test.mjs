import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRate, fmtLeft, speedParts } from '../../../web/src/core/rate.js';

test('the speed is the average over the last few seconds, and restarts after a reset', () => {
  const rate = createRate(5000);
  assert.equal(rate.perSecond(), 0);
  rate.add(0, 0);
  assert.equal(rate.perSecond(), 0);
  // 1 MB/s for 10 s, then 4 MB/s: the window forgets the slow start.
  for (let s = 1; s <= 10; s++) rate.add(s * 1e6, s * 1000);
  assert.equal(rate.perSecond(), 1e6);
  for (let s = 11; s <= 20; s++) rate.add(10e6 + (s - 10) * 4e6, s * 1000);
  assert.equal(rate.perSecond(), 4e6);
  rate.reset();
  rate.add(60e6, 30000);
  assert.equal(rate.perSecond(), 0);
});

test('time left reads in seconds, minutes and hours, rounded up', () => {
  const cases = [
    [0.2, '1 sn'],
    [59, '59 sn'],
    [60, '1 dk'],
    [61, '2 dk'],
    [3599, '1 sa'],
    [3600, '1 sa'],
    [3600 * 2 + 300, '2 sa 5 dk'],
    [Infinity, ''],
    [-1, ''],
    [NaN, ''],
  ];
  for (const [seconds, text] of cases) assert.equal(fmtLeft(seconds), text, String(seconds));
});

test('speed and time left appear only once a speed is known', () => {
  assert.deepEqual(speedParts(0, 1e6), []);
  assert.deepEqual(speedParts(2 * 1024 * 1024, 10 * 1024 * 1024), ['2.0 MB/sn', '5 sn kaldı']);
  assert.deepEqual(speedParts(1024, 0), ['1.0 KB/sn', '0 sn kaldı']);
});
