// Sends files one request at a time with a progress sheet. One file per request keeps a
// failure or a cancel from losing the files already delivered.
import { withK } from './api.js';
import { holdFocus } from './focus_trap.js';
import { fmtSize } from './format.js';
import { html } from './html.js';
import { page, state } from './page.js';
import { refresh } from './poll.js';
import { toast } from './toast.js';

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
      ${to === 'pc'
        ? html`<p class="sheet-note">Büyük videolarda ekranı kilitlemeyin; uygulamadan çıkarsanız aktarım durur.</p>`
        : ''}
      <button class="btn" data-cancel>İptal</button>
    </div>`);
  document.body.appendChild(sheet);
  const el = (name) => sheet.querySelector(`[data-${name}]`);
  // Escape means "İptal".
  const releaseFocus = holdFocus(sheet, () => el('cancel').click());
  return {
    cancelButton: el('cancel'),
    show(index, count, name, share, sentBytes, total) {
      const percent = (share * 100).toFixed(1);
      el('file').textContent = `${index + 1} / ${count} — ${name}`;
      el('bar').style.width = `${percent}%`;
      el('progress').setAttribute('aria-valuenow', percent);
      el('bytes').textContent = `${fmtSize(sentBytes)} / ${fmtSize(total)}`;
    },
    close() {
      sheet.remove();
      releaseFocus();
    },
  };
}

function sendOne(file, to, onProgress, onRequest) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    onRequest(xhr);
    xhr.open('POST', withK(`/api/upload?to=${to}`));
    xhr.upload.onprogress = (e) => onProgress(e.loaded);
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status < 300) resolve({ ok: true });
      else resolve({ ok: false, text: (xhr.responseText || '').trim() || String(xhr.status) });
    };
    xhr.onerror = () => resolve({ ok: false, network: true });
    xhr.onabort = () => resolve({ ok: false, cancelled: true });
    const form = new FormData();
    form.append('file', file, file.name);
    xhr.send(form);
  });
}

export async function uploadFiles(fileList, to) {
  if (!page.isPC && state.offline) {
    toast("PC'ye bağlı değilsiniz. Aynı ağa bağlanınca gönderebilirsiniz.", 4000);
    return;
  }
  const files = [...(fileList || [])].filter(Boolean);
  if (files.length === 0) return;
  const total = files.reduce((sum, f) => sum + f.size, 0);
  const sheet = openSheet(to);
  let current = null;
  let cancelled = false;
  sheet.cancelButton.addEventListener('click', () => {
    cancelled = true;
    current?.abort();
  });
  let done = 0;
  for (let i = 0; i < files.length; i++) {
    const file = files[i];
    const show = (sent) => sheet.show(i, files.length, file.name, progressShare(done, sent, total), done + sent, total);
    show(0);
    const result = cancelled ? { cancelled: true } : await sendOne(file, to, show, (xhr) => (current = xhr));
    current = null;
    if (result.cancelled || cancelled) {
      sheet.close();
      toast('İptal edildi');
      refresh();
      return;
    }
    if (!result.ok) {
      sheet.close();
      alert(result.network
        ? "Bağlantı koptu. Telefon ile PC aynı Wi-Fi'da mı ve Ravo PC'de açık mı?"
        : `Gönderilemedi: ${result.text}`);
      refresh();
      return;
    }
    done += file.size;
  }
  sheet.close();
  toast(files.length === 1 ? '✓ Gönderildi' : `✓ ${files.length} dosya gönderildi`);
  refresh();
}

