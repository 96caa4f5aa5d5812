// Which files the service worker keeps, and the background download of small ones so that
// they open and save without the PC later.
import { fileKey, filesCache, trimFiles } from '../sw/rules.js';
import { fileURL } from './api.js';
import { cached, state } from './page.js';
import { isVideo } from './format.js';
import { fetchResuming } from './resuming_fetch.js';
import { render } from './view.js';

const prefetchLimit = 15 * 1024 * 1024;
const prefetchCount = 30;

export function idsFromCacheURLs(urls) {
  const ids = new Set();
  for (const url of urls) {
    const i = url.indexOf('/f/');
    if (i >= 0) ids.add(decodeURIComponent(url.slice(i + 3).split(/[/?#]/)[0]));
  }
  return ids;
}

export async function refreshCached() {
  if (!globalThis.caches) return;
  let ids;
  try {
    const cache = await caches.open(filesCache);
    ids = idsFromCacheURLs((await cache.keys()).map((req) => req.url));
  } catch {
    return;
  }
  const same = ids.size === cached.size && [...ids].every((id) => cached.has(id));
  if (same) return;
  cached.clear();
  ids.forEach((id) => cached.add(id));
  if (state.rendered) render();
}

export function prefetchCandidates(items, isCached) {
  return items
    .filter((it) => it.kind === 'file' && it.size > 0 && it.size <= prefetchLimit)
    .filter((it) => !isCached(it.id) && !isVideo(it))
    .slice(0, prefetchCount);
}

let prefetching = false;
// A change that came while a pass ran: the files it brought get a pass of their own.
let changedMeanwhile = false;

// The worker keeps a file read whole on its way through. Range requests pass it by (it keeps
// no partial reply), so a read that broke and went on with one is kept by the page itself.
async function keep(item, { blob, resumed }) {
  if (!resumed) return;
  const cache = await caches.open(filesCache);
  const key = fileKey(location.origin, `/f/${item.id}`);
  const type = blob.type || item.mime || 'application/octet-stream';
  await cache.put(key, new Response(blob, { headers: { 'Content-Type': type, 'Content-Length': String(blob.size) } }));
  await trimFiles(cache);
}

export async function prefetchSmall() {
  if (prefetching) {
    changedMeanwhile = true;
    return;
  }
  if (state.offline || !navigator.serviceWorker?.controller) return;
  prefetching = true;
  try {
    do {
      changedMeanwhile = false;
      for (const item of prefetchCandidates(state.items, (id) => cached.has(id))) {
        if (state.offline) break;
        try {
          await keep(item, await fetchResuming(fileURL(item), item.size));
        } catch {
          // a file that fails now is tried again after the next change
        }
      }
      await refreshCached();
    } while (changedMeanwhile && !state.offline);
  } finally {
    prefetching = false;
  }
}
