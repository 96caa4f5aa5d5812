// The SHA-256 of a file being sent, computed from the same bytes the upload reads, so that the
// phone can compare it with the digest the PC computed of what arrived.
import { createSHA256 } from 'hash-wasm';

const readPiece = 4 * 1024 * 1024;

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

async function bytesOf(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

// Follows the upload through the file: `feed(start, bytes)` adds bytes that continue the digest
// (a chunk read again for a retry is skipped; bytes before a resumed offset are read here first).
export async function fileDigest(file) {
  const whole = await createSHA256();
  const chunk = await createSHA256();
  let hashed = 0;
  async function catchUp(to) {
    while (hashed < to) {
      const end = Math.min(to, hashed + readPiece);
      whole.update(await bytesOf(file.slice(hashed, end)));
      hashed = end;
    }
  }
  return {
    // The "Upload-Checksum" value of one chunk, the whole digest advanced past it.
    async chunkChecksum(start, bytes) {
      chunk.init();
      chunk.update(bytes);
      const value = `sha256 ${base64(chunk.digest('binary'))}`;
      if (start > hashed) await catchUp(start);
      if (start === hashed) {
        whole.update(bytes);
        hashed += bytes.length;
      } else if (start + bytes.length > hashed) {
        whole.update(bytes.subarray(hashed - start));
        hashed = start + bytes.length;
      }
      return value;
    },
    async hex() {
      await catchUp(file.size);
      return whole.digest('hex');
    },
  };
}

export async function sha256Hex(file) {
  return (await fileDigest(file)).hex();
}
