// Draws the app icon (phone ⇄ PC) and writes the PNG and ICO files under web/icons/.
// Run with `node tools/make_icons.mjs` from web/; the output is committed, so this only runs
// when the artwork changes.
import { writeFileSync, mkdirSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'icons');

// Shapes are signed distance functions on a 512-unit design grid; negative is inside.
function roundRect(px, py, x0, y0, x1, y1, r) {
  const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const qx = Math.abs(px - cx) - (x1 - x0) / 2 + r;
  const qy = Math.abs(py - cy) - (y1 - y0) / 2 + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

function capsule(px, py, ax, ay, bx, by, width) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - ax - t * dx, py - ay - t * dy) - width / 2;
}

const outline = (d, stroke) => Math.abs(d) - stroke / 2;

// An arrow from (ax, y) to (bx, y) with its head at b.
function arrow(px, py, ax, bx, y, stroke, head) {
  const s = Math.sign(bx - ax);
  return Math.min(
    capsule(px, py, ax, y, bx, y, stroke),
    capsule(px, py, bx, y, bx - s * head, y - head, stroke),
    capsule(px, py, bx, y, bx - s * head, y + head, stroke),
  );
}

function detailedMark(px, py) {
  const phone = Math.min(
    outline(roundRect(px, py, 78, 150, 198, 362, 26), 18),
    capsule(px, py, 122, 326, 154, 326, 12),
  );
  const monitor = Math.min(
    outline(roundRect(px, py, 302, 170, 446, 284, 18), 18),
    capsule(px, py, 374, 292, 374, 326, 18),
    capsule(px, py, 334, 336, 414, 336, 18),
  );
  const arrows = Math.min(
    arrow(px, py, 222, 280, 222, 16, 20),
    arrow(px, py, 280, 222, 290, 16, 20),
  );
  return Math.min(phone, monitor, arrows);
}

// Favicon sizes keep only the bold ⇄ so the mark stays legible at 16 pixels.
function smallMark(px, py) {
  return Math.min(arrow(px, py, 120, 392, 190, 56, 70), arrow(px, py, 392, 120, 322, 56, 70));
}

function mix(a, b, t) {
  return a.map((v, i) => v + (b[i] - v) * t);
}

const teal = [20, 184, 166];
const blue = [37, 99, 235];

function render(size, { rounded, small }) {
  const samples = 4;
  const px = Buffer.alloc(size * size * 4);
  const unit = 512 / size;
  const mark = small ? smallMark : detailedMark;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let bgCover = 0, fgCover = 0;
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const gx = (x + (sx + 0.5) / samples) * unit;
          const gy = (y + (sy + 0.5) / samples) * unit;
          const inBg = !rounded || roundRect(gx, gy, 0, 0, 512, 512, 112) < 0;
          if (inBg) {
            bgCover++;
            if (mark(gx, gy) < 0) fgCover++;
          }
        }
      }
      const n = samples * samples;
      const t = (x + y) / (2 * size);
      const bg = mix(teal, blue, t);
      const fgShare = bgCover ? fgCover / bgCover : 0;
      const rgb = mix(bg, [255, 255, 255], fgShare);
      const o = (y * size + x) * 4;
      px[o] = Math.round(rgb[0]);
      px[o + 1] = Math.round(rgb[1]);
      px[o + 2] = Math.round(rgb[2]);
      px[o + 3] = Math.round((255 * bgCover) / n);
    }
  }
  return px;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// An ICO file whose entries are PNG images (accepted by every browser and Windows Vista on).
function ico(images) {
  const head = Buffer.alloc(6 + 16 * images.length);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    head[e] = size % 256;
    head[e + 1] = size % 256;
    head.writeUInt16LE(1, e + 4);
    head.writeUInt16LE(32, e + 6);
    head.writeUInt32LE(data.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([head, ...images.map((i) => i.data)]);
}

mkdirSync(outDir, { recursive: true });
// iOS masks the touch icon itself and shows transparent corners black, so it is full-bleed.
writeFileSync(join(outDir, 'icon.png'), png(180, render(180, { rounded: false, small: false })));
writeFileSync(join(outDir, 'icon-192.png'), png(192, render(192, { rounded: true, small: false })));
writeFileSync(join(outDir, 'icon-512.png'), png(512, render(512, { rounded: true, small: false })));
const favicon = [16, 32, 48].map((size) => ({
  size,
  data: png(size, render(size, { rounded: true, small: size < 48 })),
}));
writeFileSync(join(outDir, 'favicon.ico'), ico(favicon));
