// Formatting and item classification shared by both views. Pure: importable without a DOM.

const sizeUnits = ['B', 'KB', 'MB', 'GB'];

export function fmtSize(n) {
  if (n === undefined || n === null || Number.isNaN(Number(n))) return '';
  let value = Number(n);
  let unit = 0;
  while (value >= 1024 && unit < sizeUnits.length - 1) {
    value /= 1024;
    unit++;
  }
  if (unit === 0) return `${Math.round(value)} B`;
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${sizeUnits[unit]}`;
}

const clock = { hour: '2-digit', minute: '2-digit' };

export function fmtTime(t, now = Date.now()) {
  const age = now - t;
  if (age < 45000) return 'az önce';
  if (age < 3600000) return `${Math.round(age / 60000)} dk önce`;
  const then = new Date(t);
  const today = new Date(now);
  const time = then.toLocaleTimeString('tr-TR', clock);
  if (then.toDateString() === today.toDateString()) return time;
  const day = then.toLocaleDateString('tr-TR', { day: 'numeric', month: 'short' });
  return `${day} ${time}`;
}

export function extLabel(name) {
  const m = /\.([a-z0-9]{1,5})$/i.exec(name || '');
  return m ? m[1].toUpperCase() : 'dosya';
}

export function isImage(item) {
  return /^image\/(jpeg|png|gif|webp|bmp)/.test(item?.mime || '');
}

export function isVideo(item) {
  return (item?.mime || '').startsWith('video/');
}

const htmlEntities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => htmlEntities[c]);
}

// A badge never grows past three characters.
export function badgeText(n) {
  return n > 99 ? '99+' : String(n);
}

// A long name is shortened in its middle so that its end stays readable: the tail (the last
// few characters and the extension) never shrinks, the head ends in an ellipsis where the
// row is too narrow ("Toplantı_kaydı_…_final.mp4").
export function nameParts(name) {
  const chars = Array.from(name || '');
  const dot = chars.lastIndexOf('.');
  const ext = dot > 0 && chars.length - dot <= 8 ? chars.length - dot : 0;
  const tailLength = Math.min(chars.length, ext + 6);
  return { head: chars.slice(0, chars.length - tailLength).join(''), tail: chars.slice(-tailLength).join('') };
}

// A file that came in a folder is named by its path ("Tatil/gün 1/IMG_1.jpg"); saved, shared
// or dragged out it is the last part.
export function baseName(item) {
  const name = item?.name || '';
  return name.slice(name.lastIndexOf('/') + 1);
}
