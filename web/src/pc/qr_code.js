// The pairing QR code, drawn by the QR library. Only the PC view needs the library, so it is
// loaded there (as /qr.js) and not by the phone's page.
import { trustedMarkup } from '../core/html.js';

export function loadQrLibrary(onLoad) {
  if (typeof globalThis.qrcode === 'function') return;
  const script = document.createElement('script');
  script.src = '/qr.js';
  script.addEventListener('load', onLoad);
  document.head.appendChild(script);
}

export function qrSvg(text) {
  const make = globalThis.qrcode;
  if (typeof make !== 'function') return null;
  try {
    const code = make(0, 'M');
    code.addData(text);
    code.make();
    // Drawn at its own size (6-pixel modules, 2-pixel margin), never stretched to the box.
    // No alt or title: the SVG then carries module paths only, never the address as markup.
    return trustedMarkup(code.createSvgTag({ cellSize: 6, margin: 2 }));
  } catch {
    return null;
  }
}
