// Text with its web addresses made clickable. Only http and https become links; everything
// stays escaped, and a link opens in a new tab that cannot reach back to this page.
import { html } from './html.js';

const address = /\bhttps?:\/\/[^\s<>"']+/gi;

// Punctuation after an address usually ends the sentence; a closing parenthesis stays when
// the address opened one ("…/wiki/Ada_(ada)").
function trimEnd(url) {
  let end = url.replace(/[.,;:!?]+$/, '');
  while (end.endsWith(')') && (end.match(/\(/g) || []).length < (end.match(/\)/g) || []).length) {
    end = end.slice(0, -1).replace(/[.,;:!?]+$/, '');
  }
  return end;
}

export function linkified(text) {
  const source = String(text ?? '');
  const parts = [];
  let last = 0;
  for (const match of source.matchAll(address)) {
    const url = trimEnd(match[0]);
    parts.push(source.slice(last, match.index));
    parts.push(html`<a href="${url}" target="_blank" rel="noopener noreferrer">${url}</a>`);
    last = match.index + url.length;
  }
  parts.push(source.slice(last));
  return html`${parts}`;
}
