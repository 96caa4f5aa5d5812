// What the page knows at load (query, browser flags, the key) and the page state that every
// view draws from. Nothing here touches the DOM at import time.
import { readText, writeText } from './storage.js';

export function parseQuery(search) {
  const q = new URLSearchParams(search);
  return {
    isPC: q.get('pc') === '1',
    key: q.get('k'),
    pairing: q.get('p'),
    sent: q.has('sent') ? q.get('sent') : null,
  };
}

// A key in the address replaces the stored one; without one the stored key is used.
export function settleKey(urlKey) {
  if (urlKey) {
    writeText('k', urlKey);
    return urlKey;
  }
  return readText('k');
}

export const page = {
  isPC: false,
  key: '',
  pairing: null,
  sent: null,
  standalone: false,
  android: false,
  secure: false,
  wizard: false,
  // The file chooser can pick a whole folder (Safari before iOS 18.4 has no such input).
  folderPicker: false,
};

export const state = {
  v: 0,
  items: [],
  pcClip: '',
  pcClipTime: 0,
  phoneSeen: 0,
  now: 0,
  info: null,
  settings: null,
  connecting: true,
  offline: false,
  unauth: false,
  rendered: false,
  savedAt: 0,
};

// Ids of outgoing items that this phone saved, copied or shared.
export const seen = new Set();

// Ids whose file sits in the service worker's files cache.
export const cached = new Set();

// Ids whose thumbnail failed to load; they show the extension label instead.
export const brokenThumbs = new Set();

export function readFlags() {
  Object.assign(page, parseQuery(location.search));
  page.standalone =
    navigator.standalone === true || matchMedia('(display-mode: standalone)').matches;
  page.android = /android/i.test(navigator.userAgent);
  page.secure = window.isSecureContext === true;
  page.folderPicker = 'webkitdirectory' in HTMLInputElement.prototype;
  page.key = settleKey(page.key);
}
