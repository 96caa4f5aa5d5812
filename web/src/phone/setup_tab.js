// The "Kurulum" tab: the state of the secure connection and the guide for this phone.
import { html } from '../core/html.js';
import { page } from '../core/page.js';
import { guideHTML } from '../guides/guide.js';

function secureBox() {
  if (page.secure) {
    return html`<div class="box ok">🔒 Güvenli bağlantı açık: kaydetme ve pano tam çalışır.</div>`;
  }
  const enables = page.android
    ? 'paylaş menüsü ve pano'
    : 'fotoğrafları doğrudan Fotoğraflar\'a kaydetme ve tek dokunuşla pano';
  return html`
    <div class="box warn">
      <b>Güvenli bağlantı kurulmadı.</b>
      Güvenli bağlantıyla ${enables} da çalışır:
      <a class="text-link" href="/?p=1&amp;k=${encodeURIComponent(page.key)}" data-follow>kurulumu tamamlayın</a>.
    </div>`;
}

export function setupTab() {
  return html`${secureBox()}${guideHTML({ platform: page.android ? 'android' : 'iphone' })}`;
}
