// The "Aktarım" tab: send files and text, take the PC clipboard, list what the PC offers.
import { badgeText, fmtTime } from '../core/format.js';
import { html } from '../core/html.js';
import { folderIcon, uploadIcon } from '../core/icons.js';
import { page, state } from '../core/page.js';
import { phoneRow } from './item_rows.js';
import { isFresh, pendingFiles, phoneView } from './phone_state.js';
import { isLarge } from './save_rules.js';

// Large files go to the download folder, not the share sheet; the label says so beforehand.
export function saveAllLabel(pending) {
  const large = pending.filter(isLarge).length;
  return large ? `Tümünü kaydet (${pending.length}, ${large} büyük)` : `Tümünü kaydet (${pending.length})`;
}

function sendCard() {
  return html`
    <section class="card">
      <h2 id="phoneTextTitle">Metin gönder</h2>
      <textarea id="phoneText" data-keep data-input="phoneDraft" rows="3" aria-labelledby="phoneTextTitle"
        placeholder="Buraya yazın ya da basılı tutup Yapıştır deyin…">${phoneView.draft}</textarea>
      <div class="actions">
        ${page.secure ? html`<button class="btn" data-act="sendClipboard">📋 Panomdakini gönder</button>` : ''}
        <button class="btn primary" data-act="sendPhoneText">PC'ye gönder</button>
      </div>
    </section>`;
}

function pcClipCard() {
  if (!state.pcClip) return '';
  return html`
    <section class="card">
      <div class="card-head"><h2>PC'de son kopyalanan</h2><span class="mute small">${fmtTime(state.pcClipTime)}</span></div>
      <div class="clip-text" tabindex="0">${state.pcClip}</div>
      <button class="btn primary wide" data-act="copyPcClip">Telefon panosuna kopyala</button>
    </section>`;
}

function incomingSection(incoming) {
  if (incoming.length === 0) return '';
  return html`
    <details class="card fold" data-keep-open>
      <summary>PC'ye gönderdiklerim (${incoming.length})</summary>
      <div class="list">${incoming.slice(0, 50).map(phoneRow)}</div>
    </details>`;
}

export function transferTab() {
  const outgoing = state.items.filter((it) => it.dir === 'out');
  const incoming = state.items.filter((it) => it.dir === 'in');
  const fresh = outgoing.filter(isFresh).length;
  const pending = pendingFiles();
  return html`
    <button class="big-send" data-act="pickFiles">
      <span class="big-icon">${uploadIcon}</span>
      <span><b>Fotoğraf, video, dosya gönder</b><small>Galeri, kamera veya Dosyalar'dan seçin</small></span>
    </button>
    <input type="file" id="phoneFiles" multiple hidden data-change="phoneFilesChosen">
    ${page.folderPicker
      ? html`<button class="btn wide" data-act="pickFolder">${folderIcon}Klasör gönder</button>
        <input type="file" id="phoneFolder" webkitdirectory hidden data-change="phoneFilesChosen">`
      : ''}
    ${sendCard()}
    ${pcClipCard()}
    <div class="list-head">
      <h2>PC'den gelenler ${fresh ? html`<span class="sr-only">yeni: </span><span class="badge">${badgeText(fresh)}</span>` : ''}</h2>
      ${pending.length > 1
        ? html`<button class="btn primary small" data-act="saveAll" ${phoneView.saveAllLabel ? html`disabled` : ''}>${
          phoneView.saveAllLabel ||
          (phoneView.ready.has('*all') ? 'Hazır — kaydetmek için dokun' : saveAllLabel(pending))}</button>`
        : ''}
    </div>
    ${outgoing.length
      ? html`<div class="list">${outgoing.map(phoneRow)}</div>`
      : html`<div class="empty">PC'den gönderdiğiniz dosyalar ve metinler burada görünür.<br>
          Dosyaları PC'deki Ravo penceresine sürükleyip bırakmanız yeterli.</div>`}
    ${incomingSection(incoming)}`;
}
