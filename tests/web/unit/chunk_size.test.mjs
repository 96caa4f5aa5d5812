import { test } from 'node:test';
import assert from 'node:assert/strict';
import { afterCut, chunkTarget, largestChunk, nextChunkSize, smallestChunk } from '../../../web/src/core/chunk_size.js';

const MiB = 1024 * 1024;
// Milliseconds a chunk of `bytes` takes at `perSecond`.
const at = (bytes, perSecond) => (bytes / perSecond) * 1000;

test('a slow chunk shrinks the next one to what fits the target time, a fast one doubles it', () => {
  const cases = [
    // [current, bytes sent, ms it took, next]
    ['fast link keeps the largest', 16 * MiB, 16 * MiB, at(16 * MiB, 40 * MiB), 16 * MiB],
    ['just inside the target stays', 16 * MiB, 16 * MiB, chunkTarget, 16 * MiB],
    ['just over the target halves', 16 * MiB, 16 * MiB, chunkTarget + 1, 8 * MiB],
    ['a very slow link falls at once', 16 * MiB, 16 * MiB, at(16 * MiB, 300 * 1024), MiB],
    ['never below the floor', MiB, MiB, 60000, smallestChunk],
    ['grows one doubling at a time', MiB, MiB, at(MiB, 40 * MiB), 2 * MiB],
    ['between half and whole target stays', 4 * MiB, 4 * MiB, chunkTarget * 0.6, 4 * MiB],
    ['a file\'s short tail teaches nothing', 16 * MiB, 4096, 2000, 16 * MiB],
    ['a larger tail counts', 16 * MiB, 2 * MiB, at(2 * MiB, MiB), 4 * MiB],
  ];
  for (const [what, current, bytes, ms, next] of cases) {
    assert.equal(nextChunkSize(current, bytes, ms), next, what);
  }
});

test('speeds that keep changing settle without going past the limits', () => {
  let size = largestChunk;
  // 1 MB/s: down to 4 MiB (4 s a chunk), then back up once the link is fast again.
  for (let i = 0; i < 3; i++) size = nextChunkSize(size, size, at(size, 1e6));
  assert.equal(size, 4 * MiB);
  const grown = [];
  for (let i = 0; i < 4; i++) grown.push((size = nextChunkSize(size, size, at(size, 50 * MiB))) / MiB);
  assert.deepEqual(grown, [8, 16, 16, 16]);
});

test('a chunk cut by the network halves the next, down to the floor', () => {
  assert.equal(afterCut(16 * MiB), 8 * MiB);
  assert.equal(afterCut(MiB), MiB);
});
