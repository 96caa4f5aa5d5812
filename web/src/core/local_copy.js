// The phone's copy of the last state (newest 300 items) and its set of handled outgoing ids
// (newest 500). Pure helpers plus the storage glue.
import { readJSON, writeJSON } from './storage.js';

export const localCopyItems = 300;
export const seenOutLimit = 500;

export function localCopyOf(state, savedAt) {
  return {
    items: (state.items || []).slice(0, localCopyItems),
    pcClip: state.pcClip || '',
    pcClipTime: state.pcClipTime || 0,
    savedAt,
  };
}

export function saveLocalCopy(state) {
  const copy = localCopyOf(state, Date.now());
  state.savedAt = copy.savedAt;
  writeJSON('state', copy);
}

// Shows the last known list before the first reply; the version stays 0 so that the first
// state request is answered at once.
export function restoreLocalCopy(state) {
  const copy = readJSON('state');
  if (!copy || typeof copy !== 'object' || !Array.isArray(copy.items)) return false;
  state.items = copy.items;
  state.pcClip = typeof copy.pcClip === 'string' ? copy.pcClip : '';
  state.pcClipTime = Number(copy.pcClipTime) || 0;
  state.savedAt = Number(copy.savedAt) || 0;
  state.v = 0;
  return true;
}

export function seenIdsToKeep(seen) {
  return [...seen].slice(-seenOutLimit);
}

export function loadSeen() {
  const ids = readJSON('seenOut');
  return new Set(Array.isArray(ids) ? ids.filter((id) => typeof id === 'string') : []);
}

export function storeSeen(seen) {
  writeJSON('seenOut', seenIdsToKeep(seen));
}
