// The phone view: pairing screen, header with the connection pill, offline banner, the two
// tabs and the bottom tab bar.
import { fmtTime } from '../core/format.js';
import { html } from '../core/html.js';
import { patch } from '../core/morph.js';
import { state, page } from '../core/page.js';
import { transferTab } from './transfer_tab.js';
import { setupTab } from './setup_tab.js';
import { isFresh, phoneView } from './phone_state.js';

// A phone that never had a key is asked to pair, not told that its key changed.
function pairingScreen() {
  return html`
    <div class="pairing">
      <img src="/icon.png" alt="" class="app-icon">
      <h1>Ravo'ya bağlanın</h1>
      <p>PC'de Ravo penceresini açın ve ekrandaki QR kodu telefonunuzun kamerasıyla okutun.</p>
      ${state.unauth && page.key
        ? html`<div class="box bad">Eşleştirme anahtarı değişmiş. QR kodu yeniden okutun.</div>`
        : ''}
    </div>`;
}

function pill() {
  if (state.connecting) return html`<span class="pill"><i class="dot"></i>Bağlanıyor…</span>`;
  if (state.offline) return html`<span class="pill off"><i class="dot"></i>Çevrimdışı</span>`;
  return html`<span class="pill on"><i class="dot"></i>PC bağlı</span>`;
}

function offlineBanner() {
  if (!state.offline) return '';
  return html`
    <div class="banner warn">
      <b>PC'ye bağlı değilsiniz.</b>
      <p>Geçmiş kayıtlar kullanılabilir: metinleri kopyalayabilir, "📱 telefonda" işaretli dosyaları
        açıp kaydedebilirsiniz. Göndermek için telefon ile PC aynı ağda olmalı.</p>
      ${state.savedAt ? html`<p class="small">Son eşitleme: ${fmtTime(state.savedAt)}</p>` : ''}
      <button class="btn" data-act="retry">Tekrar dene</button>
    </div>`;
}

function tabBar() {
  const fresh = state.items.filter(isFresh).length;
  const tab = (name, icon, label, badge) => html`
    <button class="tab ${phoneView.tab === name ? 'on' : ''}" data-act="phoneTab" data-tab="${name}">
      <span class="tab-icon" aria-hidden="true">${icon}${badge ? html`<span class="badge">${badge}</span>` : ''}</span>
      <span>${label}</span>
    </button>`;
  return html`<nav class="tabbar">${tab('home', '⇄', 'Aktarım', fresh)}${tab('setup', '⚙︎', 'Kurulum', 0)}</nav>`;
}

function phoneMarkup() {
  if (!page.key || state.unauth) return pairingScreen();
  return html`
    <header class="top">
      <img src="/icon.png" alt="" class="top-icon">
      <b class="brand">Ravo</b>
      ${pill()}
    </header>
    ${offlineBanner()}
    <main class="content">${phoneView.tab === 'home' ? transferTab() : setupTab()}</main>
    ${tabBar()}`;
}

export function renderPhone() {
  const root = document.getElementById('app');
  root.className = 'phone';
  patch(root, phoneMarkup());
}
