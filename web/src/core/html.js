// A tagged template that escapes every interpolated value unless it is markup built by this
// same template. Views are written as `html\`<b>${name}</b>\``; names, texts and addresses
// from the server or the address bar can never become markup this way.
import { escapeHtml } from './format.js';

class SafeHtml {
  constructor(text) {
    this.text = text;
  }
  toString() {
    return this.text;
  }
}

function part(value) {
  if (value instanceof SafeHtml) return value.text;
  if (Array.isArray(value)) return value.map(part).join('');
  if (value === null || value === undefined || value === false) return '';
  return escapeHtml(value);
}

export function html(strings, ...values) {
  let out = strings[0];
  values.forEach((value, i) => {
    out += part(value) + strings[i + 1];
  });
  return new SafeHtml(out);
}

// Markup produced by code (the QR library's SVG), never by outside text.
export function trustedMarkup(text) {
  return new SafeHtml(text);
}

export function isSafeHtml(value) {
  return value instanceof SafeHtml;
}
