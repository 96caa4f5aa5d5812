// Speed and time left of a transfer. Pure: importable without a DOM.
import { fmtSize } from './format.js';

// Bytes per second over the last `windowMs`: samples of the running total, the oldest dropped
// once a newer one is already that old.
export function createRate(windowMs = 5000) {
  const samples = [];
  return {
    add(total, now) {
      samples.push({ total, now });
      while (samples.length > 2 && now - samples[1].now >= windowMs) samples.shift();
    },
    // A new start (a resume) is no speed: the count restarts from there.
    reset() {
      samples.length = 0;
    },
    perSecond() {
      if (samples.length < 2) return 0;
      const first = samples[0];
      const last = samples[samples.length - 1];
      const span = last.now - first.now;
      return span > 0 ? ((last.total - first.total) * 1000) / span : 0;
    },
  };
}

// "12 sn", "3 dk", "1 sa 5 dk"; '' while unknown.
export function fmtLeft(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '';
  const s = Math.ceil(seconds);
  if (s < 60) return `${s} sn`;
  const minutes = Math.ceil(s / 60);
  if (minutes < 60) return `${minutes} dk`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest ? `${hours} sa ${rest} dk` : `${hours} sa`;
}

export function timeLeft(remainingBytes, perSecond) {
  return perSecond > 0 ? remainingBytes / perSecond : Infinity;
}

// The speed and time-left parts of a progress line: ["3.1 MB/sn", "12 sn kaldı"], fewer while
// the speed is unknown.
export function speedParts(perSecond, remainingBytes) {
  if (!(perSecond > 0)) return [];
  const left = fmtLeft(timeLeft(remainingBytes, perSecond));
  return left ? [`${fmtSize(perSecond)}/sn`, `${left} kaldı`] : [`${fmtSize(perSecond)}/sn`];
}
