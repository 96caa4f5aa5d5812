// A file name shortened in its middle where the row is narrow; the full name stays in the
// tooltip and for screen readers. A file of a folder shows its folder first, in grey, which
// gives way before the name does.
import { baseName, nameParts } from './format.js';
import { html } from './html.js';

export function nameMarkup(item) {
  const name = item.name || '';
  const base = baseName(item);
  const folder = name.slice(0, name.length - base.length);
  const { head, tail } = nameParts(base);
  return html`<div class="name" title="${name}">${folder ? html`<span class="name-dir">${folder}</span>` : ''}<span
    class="name-head">${head}</span><span class="name-tail">${tail}</span></div>`;
}
