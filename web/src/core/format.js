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
