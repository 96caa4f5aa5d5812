import { html } from '../core/html.js';
import { patch } from '../core/morph.js';
import { mainColumn } from './main_column.js';
import { sideColumn } from './side_column.js';

export function renderPC() {
  const root = document.getElementById('app');
  root.className = 'pc';
  patch(root, html`<div class="pc-grid">${sideColumn()}${mainColumn()}</div>`);
}
