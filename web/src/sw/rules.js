// The service worker's decisions, kept free of worker globals so they can be tested in Node.

export const shellCache = 'ravo-shell-v3';
export const filesCache = 'ravo-files';
export const shellPaths = ['/', '/qr.js', '/icon.png', '/icon-192.png', '/icon-512.png', '/favicon.ico'];
export const largestKept = 60 * 1024 * 1024;
export const mostFiles = 400;
export const navigationTimeout = 3500;

export function fileIdOf(pathname) {
  if (!pathname.startsWith('/f/')) return '';
  return pathname.slice(3).split('/')[0];
}

// One entry per item whatever name or query the address carries, so the inline and the
// download form of a file share it.
export function fileKey(origin, pathname) {
  return `${origin}/f/${fileIdOf(pathname)}`;
}

export function worthKeeping(status, contentLength) {
  const length = Number(contentLength);
  return status === 200 && contentLength !== null && length > 0 && length <= largestKept;
}

export function isOldShell(name) {
  return name.startsWith('ravo-shell') && name !== shellCache;
}

export function keysToTrim(keys) {
  return keys.length > mostFiles ? keys.slice(0, keys.length - mostFiles) : [];
}

// The cache lists its keys oldest first.
export async function trimFiles(cache) {
  await Promise.all(keysToTrim(await cache.keys()).map((req) => cache.delete(req)));
}

export const offlinePage = `<!doctype html>
<html lang="tr"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Ravo</title>
<style>body{font:16px/1.5 system-ui,-apple-system,sans-serif;padding:24px;margin:0;background:#f4f5f7;color:#14171c}
button{font:inherit;min-height:44px;padding:10px 16px;border-radius:10px;border:0;background:#0b7a6d;color:#fff}
@media (prefers-color-scheme:dark){body{background:#0f1115;color:#e8eaee}button{background:#14b8a6;color:#0f1115}}</style>
</head><body>
<h1>Ravo açılamadı</h1>
<p>Bilgisayara bağlıyken Ravo'yu bir kez açın; sonra bağlı değilken de açılır.</p>
<button onclick="location.reload()">Tekrar dene</button>
</body></html>`;
