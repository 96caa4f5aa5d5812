// What the phone view's buttons do.
import { onAction, onChange, onInput } from '../core/actions.js';
import { fileURL } from '../core/api.js';
import { copyText } from '../core/clipboard.js';
import { openLightbox } from '../core/lightbox.js';
import { page, state } from '../core/page.js';
import { refresh } from '../core/poll.js';
import { markSeen } from '../core/seen.js';
import { sendText } from '../core/send_text.js';
import { toast } from '../core/toast.js';
import { uploadFiles } from '../core/upload.js';
import { verification } from '../core/verify.js';
import { render } from '../core/view.js';
import { findItem, isAvailable, phoneView } from './phone_state.js';
import { saveAction, saveAll, saveItem } from './save.js';
import { isPdf } from './save_rules.js';

function textBox() {
  return document.getElementById('phoneText');
}

async function sendBox() {
  const box = textBox();
  if (await sendText(box.value, 'pc')) {
    box.value = '';
    phoneView.draft = '';
  }
}

async function sendClipboard() {
  const failed = () => {
    toast('Pano okunamadı. Kutuya basılı tutup Yapıştır deyin.', 3500);
    textBox()?.focus();
  };
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    failed();
    return;
  }
  if (!text || !text.trim()) {
    toast('Panoda metin yok');
    return;
  }
  if (!(await sendText(text, 'pc')) && !state.offline) failed();
}

export function installPhoneActions() {
  onAction('retry', () => refresh());
  onAction('phoneTab', (el) => {
    phoneView.tab = el.dataset.tab;
    render();
    window.scrollTo(0, 0);
  });
  onAction('pickFiles', () => document.getElementById('phoneFiles')?.click());
  onAction('pickFolder', () => document.getElementById('phoneFolder')?.click());
  onChange('phoneFilesChosen', async (input) => {
    const files = [...input.files];
    input.value = '';
    await uploadFiles(files, 'pc');
  });
  onInput('phoneDraft', (box) => (phoneView.draft = box.value));
  onAction('sendPhoneText', sendBox);
  onAction('sendClipboard', sendClipboard);
  onAction('copyPcClip', async () => {
    toast((await copyText(state.pcClip)) ? '✓ Telefon panosuna kopyalandı' : 'Kopyalanamadı');
  });
  onAction('copyItem', async (el) => {
    const item = findItem(el.dataset.id);
    if (!item) return;
    if (await copyText(item.text || '')) {
      toast('✓ Kopyalandı');
      if (item.dir === 'out') markSeen([item.id]);
      render();
    } else {
      toast('Kopyalanamadı');
    }
  });
  onAction('preview', (el) => {
    const item = findItem(el.dataset.id);
    if (!item) return;
    if (!isAvailable(item)) {
      toast('Bu dosya telefonda kayıtlı değil.');
      return;
    }
    // Safari shows a PDF in a tab of its own; Chrome on Android has no viewer and downloads it.
    // Offline the tab would meet the service worker's page instead, so the preview stays.
    if (isPdf(item) && page.android) {
      saveItem(item);
      return;
    }
    if (isPdf(item) && !state.offline) {
      window.open(fileURL(item), '_blank', 'noopener');
      return;
    }
    openLightbox(item, saveAction(item));
  });
  onAction('save', (el) => {
    const item = findItem(el.dataset.id);
    if (item) saveItem(item);
  });
  onAction('saveAll', () => saveAll());
  onAction('resend', (el) => {
    const item = findItem(el.dataset.id);
    const check = item && verification(item);
    if (check && !check.ok) uploadFiles([check.file], 'pc');
  });
  onAction('copyUrl', async (el) => {
    const url = el.dataset.url;
    if (await copyText(url)) toast("✓ Kopyalandı — şimdi Kısayollar'a yapıştırın");
    else alert(url);
  });
}
