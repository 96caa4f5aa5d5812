// Getting a file from the PC into the phone's photo library or download folder. Android takes
// a plain download; iOS needs the share sheet, which must open within a user's tap.
import { fileURL, replyError } from '../core/api.js';
import { refreshCached } from '../core/cached.js';
import { baseName, fmtSize, isImage } from '../core/format.js';
import { openLightbox } from '../core/lightbox.js';
import { createRate, speedParts } from '../core/rate.js';
import { fetchResuming } from '../core/resuming_fetch.js';
import { page, state } from '../core/page.js';
import { markSeen } from '../core/seen.js';
import { toast } from '../core/toast.js';
import { holdAwake } from '../core/wake_lock.js';
import { render } from '../core/view.js';
import { isAvailable, pendingFiles, phoneView } from './phone_state.js';
import { isLarge } from './save_rules.js';

const blobs = new Map();

// `onProgress(received, total)` asks for the streamed read that resumes after a break.
export async function getBlob(item, onProgress) {
  if (blobs.has(item.id)) return blobs.get(item.id);
  let body;
  if (onProgress && typeof ReadableStream === 'function') {
    ({ blob: body } = await fetchResuming(fileURL(item), item.size, onProgress));
  } else {
    const res = await fetch(fileURL(item));
    if (!res.ok) throw await replyError(res);
    body = await res.blob();
  }
  const file = new File([body], baseName(item), { type: item.mime || body.type || 'application/octet-stream' });
  blobs.set(item.id, file);
  return file;
}

// "İndiriliyor %42 · 3.1 MB/sn · 12 sn kaldı"
function downloadLabel(received, total, perSecond) {
  if (!total) return `İndiriliyor ${fmtSize(received)}`;
  const percent = Math.floor((received / total) * 100);
  return [`İndiriliyor %${percent}`, ...speedParts(perSecond, total - received)].join(' · ');
}

function canShare() {
  return page.secure && typeof navigator.share === 'function';
}

// Result: false when the browser cannot share these files (the caller falls back).
async function shareFiles(files, items, readyKey) {
  if (!navigator.canShare?.({ files })) return false;
  try {
    await navigator.share({ files });
  } catch (err) {
    if (err?.name === 'AbortError') return true;
    if (err?.name === 'NotAllowedError') {
      // iOS: the tap that started a long download no longer counts; the next tap shares from memory.
      phoneView.ready.add(readyKey);
      render();
      return true;
    }
    throw err;
  }
  phoneView.ready.delete(readyKey);
  markSeen(items.map((it) => it.id));
  render();
  return true;
}

function clickDownload(href, name) {
  const a = document.createElement('a');
  a.href = href;
  a.download = name;
  a.rel = 'noopener';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
}

async function androidDownload(item) {
  if (state.offline) {
    // The download manager cannot reach the PC; hand it the copy the service worker holds.
    try {
      const res = await fetch(fileURL(item));
      if (!res.ok) throw new Error(String(res.status));
      const url = URL.createObjectURL(await res.blob());
      clickDownload(url, baseName(item));
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    } catch {
      toast('Dosya telefonda bulunamadı.');
      return;
    }
  } else {
    clickDownload(fileURL(item, true), baseName(item));
  }
  markSeen([item.id]);
  render();
}

// A download navigation to the attachment address: the browser streams it to its download
// folder and shows the progress itself.
export function downloadLarge(item) {
  clickDownload(fileURL(item, true), baseName(item));
  markSeen([item.id]);
  render();
}

function largeToast() {
  return page.android
    ? 'Büyük dosya İndirilenler klasörüne kaydediliyor.'
    : "Büyük dosya İndirilenler klasörüne kaydediliyor. Fotoğraflar'a eklemek için Dosyalar'da açıp paylaşın.";
}

function openDownloadWindow(item) {
  window.open(fileURL(item, true), '_blank', 'noopener');
  markSeen([item.id]);
}

export async function saveItem(item) {
  if (!isAvailable(item)) {
    toast('Bu dosya telefonda kayıtlı değil. PC ile aynı ağa bağlanınca kaydedebilirsiniz.', 4500);
    return;
  }
  if (isLarge(item)) {
    downloadLarge(item);
    toast(largeToast(), 5000);
    return;
  }
  if (page.android) {
    await androidDownload(item);
    toast('İndiriliyor → İndirilenler klasörü (fotoğraflar Galeri\'de görünür)', 4000);
    return;
  }
  if (!canShare()) {
    if (isImage(item)) {
      openLightbox(item, saveAction(item));
      toast('Fotoğrafa uzun basıp "Fotoğraflar\'a Ekle" deyin', 4000);
    } else {
      window.open(fileURL(item, true), '_blank', 'noopener');
      toast("Dosya Safari'de açıldı. Kaydettikten sonra Ravo'ya geri dönün.", 4500);
    }
    markSeen([item.id]);
    render();
    return;
  }
  let file;
  const releaseAwake = holdAwake();
  try {
    phoneView.busy.set(item.id, 'İndiriliyor…');
    render();
    const rate = createRate();
    let shown = -1;
    file = await getBlob(item, (received, total) => {
      rate.add(received, Date.now());
      const step = total ? Math.floor((received / total) * 100) : received >> 20;
      if (step === shown) return;
      shown = step;
      phoneView.busy.set(item.id, downloadLabel(received, total, rate.perSecond()));
      render();
    });
  } catch (err) {
    phoneView.busy.delete(item.id);
    render();
    alert(`Kaydedilemedi: ${err.message}`);
    return;
  } finally {
    releaseAwake();
    if (phoneView.busy.delete(item.id)) render();
    refreshCached();
  }
  try {
    if (!(await shareFiles([file], [item], item.id))) {
      openDownloadWindow(item);
      render();
    }
  } catch (err) {
    alert(`Kaydedilemedi: ${err.message}`);
  }
}

export function saveAction(item) {
  return item.dir === 'out' ? { label: 'Kaydet', run: () => saveItem(item) } : null;
}

export async function saveAll() {
  const pending = pendingFiles();
  if (pending.length === 0) return;
  const large = pending.filter(isLarge);
  const files = pending.filter((item) => !isLarge(item));
  large.forEach((item, i) => setTimeout(() => downloadLarge(item), 600 * i));
  if (large.length) toast(largeToast(), 5000);
  if (files.length === 0) return;
  const later = 600 * large.length;
  if (page.android) {
    files.forEach((item, i) => setTimeout(() => androidDownload(item), later + 600 * i));
    toast(`${files.length} dosya indiriliyor… Chrome izin isterse "İzin ver" deyin.`, 5000);
    return;
  }
  if (!canShare()) {
    toast('Toplu kaydetme için Kurulum sekmesinden güvenli bağlantıyı tamamlayın.', 4500);
    return;
  }
  const blobsToShare = [];
  try {
    for (let i = 0; i < files.length; i++) {
      phoneView.saveAllLabel = `İndiriliyor ${i + 1}/${files.length}…`;
      render();
      blobsToShare.push(await getBlob(files[i]));
    }
  } catch (err) {
    alert(`Kaydedilemedi: ${err.message}`);
    return;
  } finally {
    phoneView.saveAllLabel = '';
    render();
    refreshCached();
  }
  try {
    if (!(await shareFiles(blobsToShare, files, '*all'))) {
      toast('Toplu kaydetme için Kurulum sekmesinden güvenli bağlantıyı tamamlayın.', 4500);
    }
  } catch (err) {
    alert(`Kaydedilemedi: ${err.message}`);
  }
}
