// The pairing QR code, drawn by the QR library that the page loads as /qr.js.
import { trustedMarkup } from '../core/html.js';

export function qrSvg(text) {
  const make = globalThis.qrcode;
  if (typeof make !== 'function') return null;
  try {
    const code = make(0, 'M');
    code.addData(text);
    code.make();
    // No alt or title: the SVG then carries module paths only, never the address as markup.
    return trustedMarkup(code.createSvgTag({ cellSize: 6, margin: 2, scalable: true }));
  } catch {
    return null;
  }
}
