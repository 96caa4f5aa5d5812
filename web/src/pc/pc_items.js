// One row per history item in the PC view. File rows can be dragged out to the desktop.
import { fileURL } from '../core/api.js';
import { baseName, extLabel, fmtSize, fmtTime, isImage, isVideo } from '../core/format.js';
import { html } from '../core/html.js';
import { filmIcon, gripIcon, textIcon } from '../core/icons.js';
import { linkified } from '../core/linkify.js';
import { nameMarkup } from '../core/name_markup.js';
import { brokenThumbs } from '../core/page.js';

function thumb(item) {
  if (isImage(item) && !brokenThumbs.has(item.id)) {
    return html`<img src="${fileURL(item)}" alt="" loading="lazy" draggable="false" data-thumb="${item.id}">`;
  }
  if (isVideo(item)) return html`<span class="film">${filmIcon}</span>`;
  return html`<span class="ext">${extLabel(item.name)}</span>`;
}

function textRow(item) {
  return html`
    <div class="row" data-key="${item.id}">
      <div class="thumb pencil">${textIcon}</div>
      <div class="meta">
        <div class="text clamp3">${linkified(item.text)}</div>
        <div class="sub">${fmtTime(item.time)}${item.src === 'shortcut' ? ' · kısayol' : ''}</div>
      </div>
      <div class="row-actions">
        <button class="btn" data-act="pcCopy" data-id="${item.id}">Kopyala</button>
        <button class="btn icon" data-act="pcDelete" data-id="${item.id}" title="Sil" aria-label="Sil">✕</button>
      </div>
    </div>`;
}

// The PC's SHA-256 of a received file: short, in full on hover, with a copy button.
function digestNote(item) {
  if (!item.sha256) return '';
  return html` · <span class="digest" title="SHA-256: ${item.sha256}">SHA-256 ${item.sha256.slice(0, 12)}…</span>
    <button class="btn icon tiny" data-act="pcCopyDigest" data-id="${item.id}" title="SHA-256'yı kopyala"
      aria-label="SHA-256'yı kopyala">⧉</button>`;
}

function fileRow(item) {
  const out = item.dir === 'out';
  const status = out ? (item.seen ? ' · ✓ telefona kaydedildi' : ' · telefonda bekliyor') : '';
  return html`
    <div class="row file-row" data-key="${item.id}" draggable="true" data-drag="${item.id}" title="${item.name}">
      <span class="grip" title="Sürükleyip masaüstüne/klasöre bırakabilirsiniz" aria-hidden="true">${gripIcon}</span>
      <button class="thumb" data-act="pcThumb" data-id="${item.id}" aria-label="Aç: ${item.name}">${thumb(item)}</button>
      <div class="meta">
        ${nameMarkup(item)}
        <div class="sub">${fmtSize(item.size || 0)} · ${fmtTime(item.time)}${status}${digestNote(item)}</div>
      </div>
      <div class="row-actions">
        ${out ? '' : html`<button class="btn primary" data-act="pcOpen" data-id="${item.id}">Aç</button>`}
        <button class="btn" data-act="pcReveal" data-id="${item.id}">Klasörde göster</button>
        <button class="btn" data-act="pcCopy" data-id="${item.id}" title="Ctrl+V ile istediğiniz yere yapıştırın">Kopyala</button>
        <button class="btn icon" data-act="pcDelete" data-id="${item.id}" title="Listeden kaldır" aria-label="Listeden kaldır">✕</button>
      </div>
    </div>`;
}

export function pcRow(item) {
  return item.kind === 'text' ? textRow(item) : fileRow(item);
}

// The drag data Chromium turns into a real file when dropped on the desktop or in a folder.
export function downloadURLData(item, origin) {
  return `${item.mime || 'application/octet-stream'}:${baseName(item)}:${origin}${fileURL(item, true)}`;
}
