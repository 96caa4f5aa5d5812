import { page } from './page.js';

// iOS zooms into inputs under 16px and refuses to copy from hidden or disabled fields, hence
// an off-screen, read-only text area of that size.
function copyWithCommand(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.style.cssText = 'position:fixed;top:0;left:-9999px;opacity:0;font-size:16px';
  document.body.appendChild(area);
  area.focus();
  area.select();
  area.setSelectionRange(0, text.length);
  let ok = false;
  try {
    ok = document.execCommand('copy');
  } catch {
    ok = false;
  }
  area.remove();
  return ok;
}

export async function copyText(text) {
  if (navigator.clipboard?.writeText && page.secure) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      // permission refused or no user gesture: fall through to the copy command
    }
  }
  return copyWithCommand(text);
}
