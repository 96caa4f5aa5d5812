// Large files go up through the resumable upload route in chunks, each a durable checkpoint on
// the PC, so a dropped Wi-Fi, a restarted program or a reloaded page continues at the server's
// offset instead of starting over.
import { Upload } from 'tus-js-client';
import { retryDelay } from './backoff.js';
import { afterCut, largestChunk, nextChunkSize } from './chunk_size.js';
import { fileDigest } from './file_digest.js';
import { page } from './page.js';
import { uploadStore } from './tus_store.js';

export const resumableFrom = 8 * 1024 * 1024;
// Learnt from each chunk and kept for the next file: the link is usually the same.
let chunkSize = largestChunk;
// The poll loop's back-off, long enough to wait out a PC that sleeps for hours.
const retryDelays = Array.from({ length: 5000 }, (_, i) => retryDelay(i + 1));

// Retries every failure but the answers that will not change: a refused key, no space, a
// refused type or size.
function worthRetrying(err) {
  const status = err.originalResponse?.getStatus() ?? 0;
  return status === 0 || status >= 500 || status === 409 || status === 423 || status === 460 || status === 404;
}

// Reads the chunks through the digest, so each carries its checksum and the whole file's
// SHA-256 grows as it goes.
function digestingReader(digest, checksums) {
  return {
    async openFile(file) {
      return {
        size: file.size,
        async slice(start, end) {
          const stop = Math.min(end, file.size);
          const bytes = new Uint8Array(await file.slice(start, stop).arrayBuffer());
          checksums.set(start, await digest.chunkChecksum(start, bytes));
          return { value: new Blob([bytes]), done: stop >= file.size };
        },
        close() {},
      };
    },
  };
}

// Result as for the multipart route: { ok, sha256 } or { ok: false, text | cancelled }.
// `events`: progress(sentBytes), waiting() while the PC cannot be reached, request(abort).
// `place`: { relpath, drop } for a file of a folder, else null.
export async function sendResumable(file, to, events, place) {
  const digest = await fileDigest(file);
  const checksums = new Map();
  const folder = place ?? {};
  return new Promise((resolve) => {
    let upload;
    let patchStarted = 0;
    // The client reads options.chunkSize for every PATCH, so a size set here applies to the next.
    const resize = (size) => {
      chunkSize = size;
      upload.options.chunkSize = size;
    };
    const finish = async (result) => resolve(result.ok ? { ...result, sha256: await digest.hex() } : result);
    upload = new Upload(file, {
      endpoint: '/api/tus/',
      chunkSize,
      retryDelays,
      headers: { 'X-Ravo-Key': page.key },
      metadata: { filename: file.name, filetype: file.type || 'application/octet-stream', to, ...folder },
      fingerprint: async (f) => ['ravo', to, folder.relpath ?? f.name, f.type, f.size, f.lastModified].join('-'),
      urlStorage: uploadStore,
      storeFingerprintForResuming: true,
      removeFingerprintOnSuccess: true,
      fileReader: digestingReader(digest, checksums),
      onBeforeRequest(req) {
        if (req.getMethod() !== 'PATCH') return;
        const checksum = checksums.get(Number(req.getHeader('Upload-Offset')));
        if (checksum) req.setHeader('Upload-Checksum', checksum);
        patchStarted = Date.now();
      },
      onChunkComplete: (bytes) => resize(nextChunkSize(upload.options.chunkSize, bytes, Date.now() - patchStarted)),
      onShouldRetry(err) {
        if (!worthRetrying(err)) return false;
        if (err.originalRequest?.getMethod() === 'PATCH') resize(afterCut(upload.options.chunkSize));
        events.waiting();
        return true;
      },
      onProgress: (sent) => events.progress(sent),
      onSuccess: () => finish({ ok: true }),
      onError: (err) => {
        const res = err.originalResponse;
        resolve({ ok: false, text: (res?.getBody() || '').trim() || String(res?.getStatus() || err.message) });
      },
    });
    events.request({
      abort() {
        upload.abort(false);
        resolve({ ok: false, cancelled: true });
      },
    });
    upload.findPreviousUploads().then((previous) => {
      if (previous.length) upload.resumeFromPreviousUpload(previous[previous.length - 1]);
      upload.start();
    });
  });
}
