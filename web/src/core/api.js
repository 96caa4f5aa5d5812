// Requests to the program. Every protected route gets the key in its query.
import { page } from './page.js';
import { withKey, fileAddress } from './urls.js';

export function withK(url) {
  return withKey(url, page.key);
}

export function fileURL(item, download = false) {
  return fileAddress(item, download, page.key);
}

// The server's error replies are plain text ending in a newline.
export async function replyError(res) {
  const text = (await res.text().catch(() => '')).trim();
  return new Error(text || String(res.status));
}

export async function api(path, body) {
  const init = body === undefined
    ? { cache: 'no-store' }
    : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  const res = await fetch(withK(path), init);
  if (!res.ok) throw await replyError(res);
  const type = res.headers.get('Content-Type') || '';
  return type.includes('json') ? res.json() : res.text();
}
