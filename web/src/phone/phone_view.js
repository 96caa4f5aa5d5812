// The phone view: pairing screen, header with the connection pill, offline banner, the two
// tabs and the bottom tab bar.
import { badgeText, fmtTime } from '../core/format.js';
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
  const [kind, text] = state.connecting ? ['', 'Bağlanıyor…'] : state.offline ? ['off', 'Çevrimdışı'] : ['on', 'PC bağlı'];
  return html`<span class="pill ${kind}" role="status"><i class="dot"></i>${text}</span>`;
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
  const tab = (name, icon, label, badge) => {
    const on = phoneView.tab === name;
    return html`
      <button class="tab ${on ? 'on' : ''}" role="tab" id="phoneTab-${name}" aria-selected="${on}"
        aria-controls="phonePanel" tabindex="${on ? 0 : -1}" data-act="phoneTab" data-tab="${name}">
        <span class="tab-icon"><span class="tab-glyph" aria-hidden="true">${icon}</span>${
          badge ? html`<span class="sr-only">, yeni: </span><span class="badge">${badgeText(badge)}</span>` : ''}</span>
        <span>${label}</span>
      </button>`;
  };
  return html`<nav class="tabbar" role="tablist" aria-label="Bölümler">${tab('home', '⇄', 'Aktarım', fresh)}${tab('setup', '⚙︎', 'Kurulum', 0)}</nav>`;
}

function phoneMarkup() {
  if (!page.key || state.unauth) return pairingScreen();
  return html`
    <header class="top">
      <img src="/icon.png" alt="" class="top-icon">
      <h1 class="brand">Ravo</h1>
      ${pill()}
    </header>
    ${offlineBanner()}
    <main class="content" role="tabpanel" id="phonePanel" aria-labelledby="phoneTab-${phoneView.tab}">${
      phoneView.tab === 'home' ? transferTab() : setupTab()}</main>
    ${tabBar()}`;
}

export function renderPhone() {
  const root = document.getElementById('app');
  root.className = 'phone';
  patch(root, phoneMarkup());
}
