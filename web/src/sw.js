// Lets the home-screen app open without the PC and keeps files the phone has seen, so they
// open and save again offline. Only GET requests of this origin to the page, its assets,
// the manifest and "/f/" are handled; everything else (the API above all) goes untouched.
import {
  fileIdOf,
  fileKey,
  filesCache,
  isOldShell,
  navigationTimeout,
  offlinePage,
  shellCache,
  shellPaths,
  trimFiles,
  worthKeeping,
} from './sw/rules.js';

const emptyGatewayTimeout = () => new Response(null, { status: 504 });

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(shellCache);
      await Promise.all(
        shellPaths.map(async (path) => {
          try {
            const res = await fetch(path, { cache: 'reload' });
            if (res.ok) await cache.put(path, res);
          } catch {
            // one missing asset must not stop the others
          }
        }),
      );
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys();
      await Promise.all(names.filter(isOldShell).map((name) => caches.delete(name)));
      await self.clients.claim();
    })(),
  );
});

async function cachedShellPage() {
  const cache = await caches.open(shellCache);
  return (await cache.match('/')) ||
    new Response(offlinePage, { status: 200, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
}

// A network that swallows packets would keep the app blank; after 3.5 s the cached page wins
// and a late reply is dropped.
async function navigate(event) {
  const url = new URL(event.request.url);
  const network = fetch(event.request).then((res) => {
    if (res.ok && url.pathname === '/') {
      const copy = res.clone();
      event.waitUntil(caches.open(shellCache).then((c) => c.put('/', copy)).catch(() => {}));
    }
    return res;
  });
  let timer;
  const timeout = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), navigationTimeout);
  });
  try {
    const first = await Promise.race([network, timeout]);
    if (first) return first;
  } catch {
    // offline: fall back below
  } finally {
    clearTimeout(timer);
  }
  network.catch(() => {});
  return cachedShellPage();
}

async function itemFile(event, url) {
  const key = fileKey(url.origin, url.pathname);
  const cache = await caches.open(filesCache);
  if (event.request.headers.has('Range')) {
    try {
      return await fetch(event.request);
    } catch {
      return (await cache.match(key)) || emptyGatewayTimeout();
    }
  }
  const hit = await cache.match(key);
  if (hit) return hit;
  const res = await fetch(event.request);
  if (worthKeeping(res.status, res.headers.get('Content-Length'))) {
    const copy = res.clone();
    event.waitUntil(
      cache.put(key, copy).then(() => trimFiles(cache)).catch(() => {}),
    );
  }
  return res;
}

async function shellAsset(event, path) {
  const cache = await caches.open(shellCache);
  const hit = await cache.match(path);
  const network = fetch(event.request).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      return cache.put(path, copy).then(() => res, () => res);
    }
    return res;
  });
  if (hit) {
    event.waitUntil(network.catch(() => {}));
    return hit;
  }
  try {
    return await network;
  } catch {
    return emptyGatewayTimeout();
  }
}

async function manifest(event) {
  const cache = await caches.open(shellCache);
  try {
    const res = await fetch(event.request);
    const copy = res.clone();
    event.waitUntil(cache.put(event.request.url, copy).catch(() => {}));
    return res;
  } catch {
    return (await cache.match(event.request.url)) ||
      new Response('{}', { headers: { 'Content-Type': 'application/json' } });
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(navigate(event));
  } else if (fileIdOf(url.pathname)) {
    event.respondWith(itemFile(event, url));
  } else if (shellPaths.includes(url.pathname) && url.pathname !== '/') {
    event.respondWith(shellAsset(event, url.pathname));
  } else if (url.pathname === '/manifest.json') {
    event.respondWith(manifest(event));
  }
});
