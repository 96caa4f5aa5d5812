// What the phone view remembers between redraws, beside the page state.
import { cached, seen, state } from '../core/page.js';

export const phoneView = {
  tab: 'home',
  draft: '',
  // item id → button label while a save is downloading
  busy: new Map(),
  // ids whose file is in memory but whose share sheet the browser refused (tap too long ago)
  ready: new Set(),
  saveAllLabel: '',
};

export function isFresh(item) {
  return item.dir === 'out' && !item.seen && !seen.has(item.id);
}

export function isAvailable(item) {
  return !state.offline || cached.has(item.id);
}

export function pendingFiles() {
  return state.items.filter((it) => isFresh(it) && it.kind === 'file' && isAvailable(it));
}

export function findItem(id) {
  return state.items.find((it) => it.id === id);
}
