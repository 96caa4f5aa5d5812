// Android Chrome's deferred install event, held for the install button of the home-screen step.
let deferred = null;

export function captureInstallPrompt() {
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    deferred = event;
    document.querySelectorAll('[data-install]').forEach((el) => (el.hidden = false));
  });
}

export function hasInstallPrompt() {
  return deferred !== null;
}

// Shows the browser's prompt once; true when the user accepted.
export async function useInstallPrompt() {
  const event = deferred;
  deferred = null;
  document.querySelectorAll('[data-install]').forEach((el) => (el.hidden = true));
  if (!event) return false;
  event.prompt();
  const choice = await event.userChoice.catch(() => null);
  return choice?.outcome === 'accepted';
}
