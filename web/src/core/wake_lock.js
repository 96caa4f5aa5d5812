// Keeps the screen on while a transfer runs, where the browser offers it (secure contexts);
// a locked screen would suspend the page and stop the transfer.
let sentinel = null;
let holders = 0;
let watching = false;

async function request() {
  try {
    sentinel = (await navigator.wakeLock?.request('screen')) ?? null;
    sentinel?.addEventListener('release', () => (sentinel = null));
  } catch {
    sentinel = null;
  }
}

// The browser drops the lock when the page is hidden; it comes back with the page.
function watchVisibility() {
  if (watching) return;
  watching = true;
  document.addEventListener('visibilitychange', () => {
    if (holders > 0 && document.visibilityState === 'visible' && !sentinel) request();
  });
}

export function holdAwake() {
  watchVisibility();
  holders++;
  if (holders === 1) request();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holders--;
    if (holders === 0) {
      sentinel?.release().catch(() => {});
      sentinel = null;
    }
  };
}
