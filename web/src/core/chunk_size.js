// How large the next chunk of a resumable upload is. A chunk is the work a break can cost (a
// chunk whose checksum cannot be checked is thrown away whole), so on a slow link chunks
// shrink until one takes about `chunkTarget`, and grow back one doubling at a time when the
// link is fast again. Pure: importable without a DOM.
const MiB = 1024 * 1024;
export const largestChunk = 16 * MiB;
export const smallestChunk = MiB;
export const chunkTarget = 5000;

// The largest power-of-two chunk, within the limits, that `perSecond` sends in `chunkTarget`,
// and never more than double the current one.
export function nextChunkSize(current, bytes, ms) {
  // The short tail of a file says more about the round trip than about the link's speed.
  if (bytes < smallestChunk || !(ms > 0)) return current;
  const fits = (bytes * chunkTarget) / ms;
  let size = smallestChunk;
  while (size * 2 <= fits && size * 2 <= Math.min(largestChunk, current * 2)) size *= 2;
  return size;
}

// A chunk cut by the network: the next try sends half as much.
export function afterCut(current) {
  return Math.max(smallestChunk, current / 2);
}
