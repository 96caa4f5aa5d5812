// Short messages in a dark pill above the bottom edge. One at a time; a new one replaces it.
let pill = null;
let hideTimer = 0;

export function toast(message, ms = 2600) {
  if (!pill) {
    pill = document.createElement('div');
    pill.className = 'toast';
    pill.setAttribute('role', 'status');
    pill.setAttribute('aria-live', 'polite');
    document.body.appendChild(pill);
  }
  pill.textContent = message;
  pill.classList.remove('show');
  void pill.offsetWidth; // restart the entry animation
  pill.classList.add('show');
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => pill.classList.remove('show'), ms);
}
