// Android Chrome's deferred install event, held for the install button of the home-screen step.
// Markup marked data-install shows only while the event is held, data-no-install otherwise.
let deferred = null;

function showInstallParts() {
  document.querySelectorAll('[data-install]').forEach((el) => (el.hidden = !deferred));
  document.querySelectorAll('[data-no-install]').forEach((el) => (el.hidden = !!deferred));
}

export function captureInstallPrompt() {
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    deferred = event;
    showInstallParts();
  });
}

export function hasInstallPrompt() {
  return deferred !== null;
}

// Shows the browser's prompt once; true when the user accepted.
export async function useInstallPrompt() {
  const event = deferred;
  deferred = null;
  showInstallParts();
  if (!event) return false;
  event.prompt();
  const choice = await event.userChoice.catch(() => null);
  return choice?.outcome === 'accepted';
}
