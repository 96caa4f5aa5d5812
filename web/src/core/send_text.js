import { api } from './api.js';
import { page, state } from './page.js';
import { refresh } from './poll.js';
import { toast } from './toast.js';

export async function sendText(text, to) {
  if (!text || !text.trim()) return false;
  if (!page.isPC && state.offline) {
    toast("PC'ye bağlı değilsiniz. Metin kutuda kaldı; bağlanınca Gönder'e basın.", 4500);
    return false;
  }
  try {
    await api('/api/text', { text, to });
  } catch {
    return false;
  }
  toast(to === 'pc' ? "✓ Metin PC'ye gönderildi" : '✓ Metin telefona gönderildi');
  refresh();
  return true;
}
