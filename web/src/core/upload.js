// Sends files one at a time with a progress sheet. One file per request keeps a failure or a
// cancel from losing the files already delivered. Large files take the resumable route.
import { withK } from './api.js';
import { sha256Hex } from './file_digest.js';
import { holdFocus } from './focus_trap.js';
import { fmtSize } from './format.js';
import { html } from './html.js';
import { page, state } from './page.js';
import { refresh } from './poll.js';
import { createRate, speedParts } from './rate.js';
import { resumableFrom, sendResumable } from './resumable.js';
import { toast } from './toast.js';
import { expectSent } from './verify.js';
import { render } from './view.js';
import { holdAwake } from './wake_lock.js';

export function progressShare(done, sent, total) {
  if (total === 0) return 1;
  return Math.min(1, (done + sent) / total);
}

function openSheet(to) {
  const sheet = document.createElement('div');
  sheet.className = 'sheet-layer';
  sheet.innerHTML = String(html`
    <div class="sheet" role="dialog" aria-modal="true" aria-labelledby="sheetTitle">
      <h3 id="sheetTitle">${to === 'pc' ? "PC'ye gönderiliyor" : 'Telefona hazırlanıyor'}</h3>
      <div class="sheet-file" data-file></div>
      <div class="bar" role="progressbar" aria-labelledby="sheetTitle" aria-valuemin="0" aria-valuemax="100"
        aria-valuenow="0" data-progress><i data-bar></i></div>
      <div class="sheet-bytes" data-bytes></div>
      <div class="sheet-bytes" data-rate aria-live="polite"></div>
      ${to === 'pc'
        ? html`<p class="sheet-note">Büyük videolarda ekranı kilitlemeyin; uygulamadan çıkarsanız aktarım durur.</p>`
        : ''}
      <div class="actions">
        <button class="btn primary" data-retry hidden>Tekrar dene</button>
        <button class="btn" data-cancel>İptal</button>
      </div>
    </div>`);
  document.body.appendChild(sheet);
  const el = (name) => sheet.querySelector(`[data-${name}]`);
  // Escape means "İptal".
  const releaseFocus = holdFocus(sheet, () => el('cancel').click());
  const rate = createRate();
  return {
    cancelButton: el('cancel'),
    show(index, count, name, share, sentBytes, total) {
      const percent = (share * 100).toFixed(1);
      rate.add(sentBytes, Date.now());
      el('file').textContent = `${index + 1} / ${count} — ${name}`;
      el('bar').style.width = `${percent}%`;
      el('progress').setAttribute('aria-valuenow', percent);
      el('bytes').textContent = `${fmtSize(sentBytes)} / ${fmtSize(total)}`;
      el('rate').textContent = [`%${percent}`, ...speedParts(rate.perSecond(), total - sentBytes)].join(' · ');
    },
    waiting() {
      rate.reset();
      el('rate').textContent = 'Bağlantı bekleniyor…';
    },
    // Resolves true for "Tekrar dene", false for "İptal".
    failed(message) {
      rate.reset();
      el('rate').textContent = message;
      const retry = el('retry');
      retry.hidden = false;
      retry.focus();
      return new Promise((resolve) => {
        const choose = (again) => () => {
          retry.hidden = true;
          retry.onclick = null;
          el('cancel').removeEventListener('click', onCancel);
          resolve(again);
        };
        const onCancel = choose(false);
        retry.onclick = choose(true);
        el('cancel').addEventListener('click', onCancel);
      });
    },
    close() {
      sheet.remove();
      releaseFocus();
    },
  };
}

function sendForm(file, to, events, place) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    events.request(xhr);
    xhr.open('POST', withK(`/api/upload?to=${to}`));
    xhr.upload.onprogress = (e) => events.progress(e.loaded);
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status < 300) resolve({ ok: true });
      else resolve({ ok: false, text: (xhr.responseText || '').trim() || String(xhr.status) });
    };
    xhr.onerror = () => resolve({ ok: false, network: true });
    xhr.onabort = () => resolve({ ok: false, cancelled: true });
    const form = new FormData();
    // The PC reads these fields as belonging to the file part that follows them.
    if (place) {
      form.append('drop', place.drop);
      form.append('relpath', place.relpath);
    }
    form.append('file', file, file.name);
    xhr.send(form);
  });
}

async function sendOne(file, to, events, place) {
  if (file.size >= resumableFrom) return sendResumable(file, to, events, place);
  const [result, sha256] = await Promise.all([sendForm(file, to, events, place), sha256Hex(file).catch(() => '')]);
  return { ...result, sha256 };
}

// What goes up: each file with its path inside a chosen or dropped folder ("Tatil/gün 1/a.jpg",
// '' for a file on its own). A File from a folder picker carries its path itself.
function partsOf(list) {
  return [...(list || [])]
    .filter(Boolean)
    .map((p) => (p instanceof Blob ? { file: p, relpath: p.webkitRelativePath || '' } : p))
    .map(({ file, relpath }) => ({ file, relpath: relpath.includes('/') ? relpath : '' }));
}

// One token per drop or pick: the PC keeps all its files in one top folder, made unique once,
// so a second drop of the same folder never mixes with the first.
function dropToken() {
  return [...crypto.getRandomValues(new Uint8Array(12))].map((b) => b.toString(16).padStart(2, '0')).join('');
}

function failureText(result) {
  return result.network
    ? "Bağlantı koptu. Telefon ile PC aynı Wi-Fi'da mı ve Ravo PC'de açık mı?"
    : `Gönderilemedi: ${result.text}`;
}

// `list`: Files, or { file, relpath } of a dropped folder.
export async function uploadFiles(list, to) {
  if (!page.isPC && state.offline) {
    toast("PC'ye bağlı değilsiniz. Aynı ağa bağlanınca gönderebilirsiniz.", 4000);
    return;
  }
  const parts = partsOf(list);
  if (parts.length === 0) return;
  const drop = parts.some((p) => p.relpath) ? dropToken() : '';
  const total = parts.reduce((sum, p) => sum + p.file.size, 0);
  const sheet = openSheet(to);
  const releaseAwake = holdAwake();
  let current = null;
  let cancelled = false;
  sheet.cancelButton.addEventListener('click', () => {
    cancelled = true;
    current?.abort();
  });
  const end = (message) => {
    sheet.close();
    releaseAwake();
    if (message) toast(message);
    refresh();
  };
  let done = 0;
  for (let i = 0; i < parts.length; i++) {
    const { file, relpath } = parts[i];
    const place = relpath ? { relpath, drop } : null;
    const show = (sent) =>
      sheet.show(i, parts.length, relpath || file.name, progressShare(done, sent, total), done + sent, total);
    const events = { progress: show, waiting: () => sheet.waiting(), request: (r) => (current = r) };
    let result;
    for (;;) {
      show(0);
      const known = new Set(state.items.map((it) => it.id));
      result = cancelled ? { cancelled: true } : await sendOne(file, to, events, place);
      current = null;
      if (result.ok) {
        if (result.sha256) {
          expectSent(file, result.sha256, known);
          render();
        }
        break;
      }
      if (result.cancelled || cancelled || !(await sheet.failed(failureText(result)))) break;
    }
    if (!result.ok) {
      end(result.cancelled || cancelled ? 'İptal edildi' : '');
      return;
    }
    done += file.size;
  }
  end(parts.length === 1 ? '✓ Gönderildi' : `✓ ${parts.length} dosya gönderildi`);
}
