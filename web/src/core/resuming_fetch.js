// Reads a file from the PC into memory, and when the connection breaks asks for the rest with
// a Range request; If-Range with the file's validator (its ETag, or its Last-Modified date where
// the server sends no ETag) makes a file that changed meanwhile start over.
import { replyError } from './api.js';
import { retryDelay } from './backoff.js';

// Breaks in a row without a byte arriving before the download gives up.
const attempts = 4;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `onProgress(received, total)`, if given. Resolves to { blob } of the whole file, with
// `resumed` when some of it came through a Range request.
export async function fetchResuming(url, sizeHint, onProgress) {
  let chunks = [];
  let resumed = false;
  let received = 0;
  let total = sizeHint || 0;
  let validator = '';
  let type = '';
  let failures = 0;
  for (;;) {
    const headers = received > 0 ? { Range: `bytes=${received}-`, ...(validator ? { 'If-Range': validator } : {}) } : {};
    const before = received;
    try {
      const res = await fetch(url, { headers });
      if (!res.ok) throw Object.assign(await replyError(res), { final: true });
      if (received > 0) resumed = true;
      if (received > 0 && res.status !== 206) {
        chunks = [];
        received = 0;
      }
      if (received === 0) {
        validator = res.headers.get('ETag') || res.headers.get('Last-Modified') || '';
        type = res.headers.get('Content-Type') || '';
        total = Number(res.headers.get('Content-Length')) || total;
      }
      const reader = res.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        received += value.length;
        onProgress?.(received, total);
      }
      if (!total || received >= total) return { blob: new Blob(chunks, { type }), resumed };
      throw new Error('kısa yanıt');
    } catch (err) {
      if (err.final) throw err;
      failures = received > before ? 1 : failures + 1;
      if (failures >= attempts) throw new Error("Bağlantı koptu. Telefon ile PC aynı Wi-Fi'da mı?");
      await sleep(retryDelay(failures));
    }
  }
}
