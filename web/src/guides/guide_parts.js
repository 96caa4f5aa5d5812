// Building blocks of the guides: address rows and collapsible sections.
import { html } from '../core/html.js';
import { page } from '../core/page.js';

export function urlRow(label, url) {
  return html`
    <div class="url-row">
      <div class="url-label">${label}</div>
      <div class="url-line">
        <code>${url}</code>
        ${page.isPC ? '' : html`<button class="btn small" data-act="copyUrl" data-url="${url}">Kopyala</button>`}
      </div>
    </div>`;
}

// Collapsible guide section; `open` for the first one.
export function section(title, body, open = false) {
  return html`
    <details class="sec" data-keep-open ${open ? html`open` : ''}>
      <summary>${title}</summary>
      <div class="sec-body">${body}</div>
    </details>`;
}
