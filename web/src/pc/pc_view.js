import { html } from '../core/html.js';
import { patch } from '../core/morph.js';
import { mainColumn } from './main_column.js';
import { sideColumn, statusLine } from './side_column.js';

export function renderPC() {
  const root = document.getElementById('app');
  root.className = 'pc';
  patch(root, html`<div class="pc-grid">${sideColumn()}${mainColumn()}</div>`);
}

// Only the connection indicator: a phone that merely polls changes no version, yet the
// indicator must follow its requests (and the age in "son: …").
export function renderPCStatus() {
  const status = document.getElementById('pcStatus');
  if (status) patch(status, statusLine());
}
