// Keeps keyboard focus inside an open layer (the preview, the upload sheet): focus moves in
// when it opens, Tab and Shift+Tab cycle inside, Escape runs `onEscape`, and on release focus
// goes back to what had it before.
const focusable = 'a[href], button:not([disabled]), textarea, input, select, video[controls], [tabindex]:not([tabindex="-1"])';

export function holdFocus(layer, onEscape) {
  const opener = document.activeElement;
  const inside = () => [...layer.querySelectorAll(focusable)].filter((el) => el.getClientRects().length > 0);
  const onKey = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onEscape();
      return;
    }
    if (event.key !== 'Tab') return;
    const list = inside();
    if (list.length === 0) return;
    const first = list[0];
    const last = list[list.length - 1];
    const current = document.activeElement;
    if (event.shiftKey && (current === first || !layer.contains(current))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (current === last || !layer.contains(current))) {
      event.preventDefault();
      first.focus();
    }
  };
  document.addEventListener('keydown', onKey, true);
  inside()[0]?.focus();
  return function release() {
    document.removeEventListener('keydown', onKey, true);
    if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
  };
}
