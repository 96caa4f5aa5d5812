import { api } from './api.js';
import { seen } from './page.js';
import { storeSeen } from './local_copy.js';

export function markSeen(ids) {
  for (const id of ids) {
    seen.add(id);
    api('/api/seen', { id }).catch(() => {});
  }
  storeSeen(seen);
}
