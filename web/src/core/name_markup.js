// A file name shortened in its middle where the row is narrow; the full name stays in the
// tooltip and for screen readers.
import { nameParts } from './format.js';
import { html } from './html.js';

export function nameMarkup(name) {
  const { head, tail } = nameParts(name);
  return html`<div class="name" title="${name}"><span class="name-head">${head}</span><span class="name-tail">${tail}</span></div>`;
}
