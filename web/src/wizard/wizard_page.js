// The wizard's screen and the addresses it moves between.
import { patch } from '../core/morph.js';
import { page } from '../core/page.js';
import { httpPortOf } from '../core/urls.js';

export function showWizard(markup) {
  const root = document.getElementById('app');
  root.className = 'phone wizard';
  patch(root, markup);
}

export function pairingQuery() {
  return `/?k=${encodeURIComponent(page.key)}&p=1`;
}

export function httpsBase() {
  return `https://${location.hostname}:${httpPortOf(location.protocol, location.port) + 1}`;
}
