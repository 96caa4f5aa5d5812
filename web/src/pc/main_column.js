// The PC view's main column: drop zone, text card and the three tabs.
import { html } from '../core/html.js';
import { dropIcon } from '../core/icons.js';
import { state } from '../core/page.js';
import { guideHTML } from '../guides/guide.js';
import { capabilities, sendToHint } from './capabilities.js';
import { pcRow } from './pc_items.js';
import { pcView } from './pc_state.js';

function dropZone() {
  return html`
    <section class="card drop" id="dropZone">
      <div class="drop-icon">${dropIcon}</div>
      <h2>Dosyaları buraya sürükleyip bırakın</h2>
      <p class="mute small">Dosyalar telefona gider. Ekran görüntüsünü ya da dosyaları Ctrl+V ile
        yapıştırabilirsiniz. ${sendToHint(capabilities(state.settings))}</p>
      <button class="btn primary" data-act="pcPick">Dosya seç…</button>
      <input type="file" id="pcFiles" multiple hidden data-change="pcFilesChosen">
    </section>`;
}

function textCard() {
  return html`
    <section class="card text-card">
      <textarea id="pcText" data-keep data-input="pcDraft" rows="3" aria-label="Telefona gönderilecek metin"
        placeholder="Telefona metin gönder… (Ctrl+Enter)">${pcView.draft}</textarea>
      <button class="btn blue" data-act="pcSendText">Gönder</button>
    </section>`;
}

function emptyText(tab) {
  if (tab === 'out') return 'Henüz bir şey göndermediniz.';
  return 'Telefondan gönderdiğiniz her şey burada görünür. Dosyaları tıklayarak açabilir ya da masaüstüne sürükleyebilirsiniz.';
}

function tabList(tab) {
  const items = state.items.filter((it) => it.dir === tab);
  if (items.length === 0) return html`<div class="empty">${emptyText(tab)}</div>`;
  return html`
    <div class="list-tools"><button class="btn small" data-act="pcClear">Listeyi temizle</button></div>
    <div class="list">${items.map(pcRow)}</div>`;
}

// Narrow windows show the short form of each label, so the tabs stay on one line.
function tabsCard() {
  const count = (dir) => state.items.filter((it) => it.dir === dir).length;
  const tab = (name, long, short, suffix = '') => {
    const on = pcView.tab === name;
    return html`<button class="seg ${on ? 'on' : ''}" role="tab" id="pcTab-${name}" aria-selected="${on}"
      aria-controls="pcPanel" tabindex="${on ? 0 : -1}" data-act="pcTab" data-tab="${name}"><span class="seg-long">${long}</span><span
      class="seg-short">${short}</span>${suffix}</button>`;
  };
  return html`
    <section class="card">
      <div class="segs" role="tablist" aria-label="Geçmiş ve rehber" data-tablist>
        ${tab('in', 'Telefondan gelenler', 'Gelenler', ` (${count('in')})`)}
        ${tab('out', 'Telefona gönderilenler', 'Gönderilenler', ` (${count('out')})`)}
        ${tab('guide', 'Telefon kurulum rehberi', 'Kurulum rehberi')}
      </div>
      <div role="tabpanel" id="pcPanel" aria-labelledby="pcTab-${pcView.tab}">
        ${pcView.tab === 'guide' ? guideHTML({ platform: 'both' }) : tabList(pcView.tab)}
      </div>
    </section>`;
}

export function mainColumn() {
  return html`<main class="main">${dropZone()}${textCard()}${tabsCard()}</main>`;
}
