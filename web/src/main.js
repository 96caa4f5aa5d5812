// Start-up: read the address and the browser, settle the key, restore what the phone knew,
// then either run the pairing wizard or draw the view and start polling.
import { installActions } from './core/actions.js';
import { refreshCached } from './core/cached.js';
import { captureInstallPrompt } from './core/install_prompt.js';
import { loadSeen, restoreLocalCopy } from './core/local_copy.js';
import { brokenThumbs, page, readFlags, seen, state } from './core/page.js';
import { isPolling, poll, refresh } from './core/poll.js';
import { installTabKeys } from './core/tabs.js';
import { toast } from './core/toast.js';
import { render, setView } from './core/view.js';
import { installDropAndPaste } from './pc/drop_paste.js';
import { installPCActions } from './pc/pc_actions.js';
import { renderPC, renderPCStatus } from './pc/pc_view.js';
import { loadQrLibrary } from './pc/qr_code.js';
import { installPhoneActions } from './phone/phone_actions.js';
import { renderPhone } from './phone/phone_view.js';
import { installTrustActions } from './wizard/trust_screen.js';
import { homeScreenStep, installHomeStepActions } from './wizard/home_step.js';
import { wizard } from './wizard/wizard.js';

export function sentMessage(sent) {
  const n = Number.parseInt(sent, 10);
  if (!(n > 0)) return 'Gönderilecek bir şey bulunamadı';
  return n > 1 ? `✓ PC'ye gönderildi (${n} öğe)` : "✓ PC'ye gönderildi";
}

function registerWorker() {
  if (!page.secure || !navigator.serviceWorker) return;
  navigator.serviceWorker.register('/sw.js').catch(() => {});
}

// A thumbnail that fails to load shows the extension label from then on.
function watchBrokenThumbs() {
  document.addEventListener(
    'error',
    (event) => {
      const id = event.target?.dataset?.thumb;
      if (!id || brokenThumbs.has(id)) return;
      brokenThumbs.add(id);
      render();
    },
    true,
  );
}

function start() {
  readFlags();
  document.body.classList.add(page.isPC ? 'is-pc' : 'is-phone');
  captureInstallPrompt();
  if (!page.isPC) registerWorker();
  if (!page.isPC) {
    restoreLocalCopy(state);
    loadSeen().forEach((id) => seen.add(id));
  }
  installActions();
  installTabKeys();
  if (page.isPC) {
    installPCActions();
    installDropAndPaste();
    watchBrokenThumbs();
    setView(renderPC, renderPCStatus);
    loadQrLibrary(() => state.rendered && render());
  } else {
    installPhoneActions();
    installTrustActions();
    installHomeStepActions();
    watchBrokenThumbs();
    setView(renderPhone);
  }

  if (page.sent !== null) {
    const message = sentMessage(page.sent);
    setTimeout(() => toast(message, 3500), 300);
    history.replaceState(null, '', `/?k=${encodeURIComponent(page.key)}`);
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') refresh();
  });
  window.addEventListener('pageshow', () => refresh());
  window.addEventListener('focus', () => {
    if (!isPolling()) poll();
  });

  const pairing = page.pairing === '1' || page.pairing === '2';
  if (!page.isPC && page.key && !page.standalone && pairing) {
    if (page.pairing === '1') wizard();
    else homeScreenStep();
    return;
  }
  render();
  poll();
  refreshCached();
}

if (typeof document !== 'undefined') start();
