// What the PC view's buttons, switches and keys do.
import { onAction, onChange, onInput } from '../core/actions.js';
import { api } from '../core/api.js';
import { copyText } from '../core/clipboard.js';
import { isImage, isVideo } from '../core/format.js';
import { openLightbox } from '../core/lightbox.js';
import { state } from '../core/page.js';
import { refresh } from '../core/poll.js';
import { sendText } from '../core/send_text.js';
import { toast } from '../core/toast.js';
import { uploadFiles } from '../core/upload.js';
import { render } from '../core/view.js';
import { pcView } from './pc_state.js';

const findItem = (id) => state.items.find((it) => it.id === id);
const quietly = () => {};

function openItem(item) {
  api('/api/open', { id: item.id }).catch(quietly);
}

async function sendBox() {
  const box = document.getElementById('pcText');
  if (await sendText(box.value, 'phone')) {
    box.value = '';
    pcView.draft = '';
    pcView.tab = 'out';
    render();
  }
}

async function resetPairing() {
  const question =
    'Yeni eşleştirme anahtarı oluşturulsun mu?\n\n' +
    'Telefonda QR kodu yeniden okutmanız ve kısayollardaki adresleri güncellemeniz gerekir.';
  if (!confirm(question)) return;
  try {
    const { token } = await api('/api/newtoken', {});
    if (token) location.replace('/?pc=1&k=' + encodeURIComponent(token));
  } catch {
    // the old key stays; nothing to tell
  }
}

export function installPCActions() {
  onAction('firewall', () => api('/api/firewall', {}).then(refresh, quietly));
  onChange('qrIndex', (select) => {
    pcView.qrIndex = Number(select.value) || 0;
    render();
  });
  onChange('setting', (input) => {
    api('/api/settings', { [input.dataset.setting]: input.checked }).then(refresh, quietly);
  });
  onAction('openFolder', () => api('/api/openfolder', {}).catch(quietly));
  onAction('newToken', resetPairing);
  onAction('pcPick', () => document.getElementById('pcFiles')?.click());
  onChange('pcFilesChosen', async (input) => {
    const files = [...input.files];
    input.value = '';
    await uploadFiles(files, 'phone');
  });
  onInput('pcDraft', (box) => (pcView.draft = box.value));
  onAction('pcSendText', sendBox);
  document.addEventListener('keydown', (event) => {
    if (event.target.id === 'pcText' && event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      sendBox();
    }
  });
  onAction('pcTab', (el) => {
    pcView.tab = el.dataset.tab;
    render();
  });
  onAction('pcClear', () => {
    if (!confirm('Liste temizlensin mi? (Telefondan gelen dosyalar klasörde kalır.)')) return;
    api('/api/clear', { dir: pcView.tab }).then(refresh, quietly);
  });
  onAction('pcCopy', async (el) => {
    const item = findItem(el.dataset.id);
    if (!item) return;
    try {
      await api('/api/copy', { id: item.id });
      toast(item.kind === 'text'
        ? '✓ PC panosuna kopyalandı'
        : '✓ Dosya kopyalandı — istediğiniz yere Ctrl+V ile yapıştırın');
    } catch (err) {
      alert(err.message);
    }
  });
  onAction('pcCopyDigest', async (el) => {
    const item = findItem(el.dataset.id);
    if (item?.sha256) toast((await copyText(item.sha256)) ? '✓ SHA-256 kopyalandı' : 'Kopyalanamadı');
  });
  onAction('pcDelete', (el) => {
    api('/api/delete', { id: el.dataset.id }).then(refresh, (err) => alert(err.message));
  });
  onAction('pcOpen', (el) => {
    const item = findItem(el.dataset.id);
    if (item) openItem(item);
  });
  onAction('pcReveal', (el) => {
    api('/api/open', { id: el.dataset.id, folder: true }).catch(quietly);
  });
  onAction('pcThumb', (el) => {
    const item = findItem(el.dataset.id);
    if (!item) return;
    if (isImage(item) || isVideo(item)) {
      openLightbox(item, item.dir === 'in' ? { label: 'Aç', run: () => openItem(item) } : null);
    } else {
      openItem(item);
    }
  });
}
