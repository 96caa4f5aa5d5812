// One row per history item on the phone.
import { fileURL } from '../core/api.js';
import { extLabel, fmtSize, fmtTime, isImage, isVideo } from '../core/format.js';
import { html } from '../core/html.js';
import { filmIcon, textIcon } from '../core/icons.js';
import { linkified } from '../core/linkify.js';
import { nameMarkup } from '../core/name_markup.js';
import { brokenThumbs, cached, seen } from '../core/page.js';
import { verification } from '../core/verify.js';
import { isAvailable, isFresh, phoneView } from './phone_state.js';

function thumb(item) {
  if (isImage(item) && !brokenThumbs.has(item.id) && isAvailable(item)) {
    return html`<img src="${fileURL(item)}" alt="" loading="lazy" data-thumb="${item.id}">`;
  }
  if (isVideo(item)) return html`<span class="film">${filmIcon}</span>`;
  return html`<span class="ext">${extLabel(item.name)}</span>`;
}

function textRow(item) {
  const out = item.dir === 'out';
  return html`
    <div class="row ${isFresh(item) ? 'fresh' : ''}" data-key="${item.id}">
      <div class="thumb pencil">${textIcon}</div>
      <div class="meta">
        <div class="text clamp3">${linkified(item.text)}</div>
        <div class="sub">${fmtTime(item.time)}</div>
      </div>
      <button class="btn ${out ? 'blue' : ''}" data-act="copyItem" data-id="${item.id}">Kopyala</button>
    </div>`;
}

function saveButton(item) {
  const busy = phoneView.busy.get(item.id);
  if (busy) return html`<button class="btn" disabled>${busy}</button>`;
  if (phoneView.ready.has(item.id)) {
    return html`<button class="btn primary" data-act="save" data-id="${item.id}">Hazır — kaydetmek için dokun</button>`;
  }
  return html`<button class="btn ${isFresh(item) ? 'primary' : ''}" data-act="save" data-id="${item.id}">Kaydet</button>`;
}

// A file this phone sent: the PC's digest of what arrived against the phone's own.
function checkedNote(item) {
  const check = item.dir === 'in' ? verification(item) : null;
  if (!check) return '';
  return check.ok
    ? html` · <span class="verified">✓ doğrulandı</span>`
    : html` · <span class="mismatch">⚠ PC'ye ulaşan dosya gönderilenden farklı</span>`;
}

function resendButton(item) {
  const check = item.dir === 'in' ? verification(item) : null;
  return check && !check.ok ? html`<button class="btn primary" data-act="resend" data-id="${item.id}">Tekrar gönder</button>` : '';
}

function fileRow(item) {
  const out = item.dir === 'out';
  const saved = out && (item.seen || seen.has(item.id));
  return html`
    <div class="row ${isFresh(item) ? 'fresh' : ''}" data-key="${item.id}">
      <button class="thumb" data-act="preview" data-id="${item.id}" aria-label="Önizle: ${item.name}">${thumb(item)}</button>
      <div class="meta">
        ${nameMarkup(item)}
        <div class="sub">${fmtSize(item.size || 0)} · ${fmtTime(item.time)}${saved ? ' · ✓ kaydedildi' : ''}${
          cached.has(item.id) ? ' · 📱 telefonda' : ''}${checkedNote(item)}</div>
      </div>
      ${out ? saveButton(item) : resendButton(item)}
    </div>`;
}

export function phoneRow(item) {
  return item.kind === 'text' ? textRow(item) : fileRow(item);
}
