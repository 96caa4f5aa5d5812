// Which files the service worker keeps, and the background download of small ones so that
// they open and save without the PC later.
import { fileURL } from './api.js';
import { cached, state } from './page.js';
import { isVideo } from './format.js';
import { render } from './view.js';

export const filesCache = 'ravo-files';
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

export async function prefetchSmall() {
  if (prefetching || state.offline || !navigator.serviceWorker?.controller) return;
  prefetching = true;
  try {
    for (const item of prefetchCandidates(state.items, (id) => cached.has(id))) {
      if (state.offline) break;
      try {
        const res = await fetch(fileURL(item));
        await res.arrayBuffer();
      } catch {
        // a file that fails now is tried again after the next change
      }
    }
  } finally {
    prefetching = false;
  }
  await refreshCached();
}
