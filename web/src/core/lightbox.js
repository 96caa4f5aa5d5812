// Full-screen preview of a picture or video. On the phone an outgoing item can be saved from
// here; in the PC view an incoming item can be opened. It holds the keyboard focus while open.
import { fileURL } from './api.js';
import { holdFocus } from './focus_trap.js';
import { isImage, isVideo } from './format.js';
import { html } from './html.js';

let open = null;
let releaseFocus = null;

function close() {
  if (!open) return;
  open.querySelector('video')?.pause();
  open.remove();
  open = null;
  releaseFocus?.();
  releaseFocus = null;
}

function body(item) {
  const src = fileURL(item);
  if (isVideo(item)) return html`<video src="${src}" controls playsinline autoplay></video>`;
  if (isImage(item)) return html`<img src="${src}" alt="${item.name}" class="lb-img">`;
  return html`<div class="lb-none"><p>Bu dosya türü burada önizlenemiyor.</p><b>${item.name}</b></div>`;
}

// `action` is {label, run} for the button beside the name, or null.
export function openLightbox(item, action = null) {
  close();
  open = document.createElement('div');
  open.className = 'lightbox';
  open.setAttribute('role', 'dialog');
  open.setAttribute('aria-modal', 'true');
  open.setAttribute('aria-labelledby', 'lbName');
  open.innerHTML = String(html`
    <div class="lb-bar">
      <button class="lb-close" data-lb-close>✕ Kapat</button>
      <h2 class="lb-name" id="lbName">${item.name}</h2>
      ${action ? html`<button class="btn primary" data-lb-action>${action.label}</button>` : ''}
    </div>
    <div class="lb-body">${body(item)}</div>`);
  open.querySelector('[data-lb-close]').addEventListener('click', close);
  const actionButton = open.querySelector('[data-lb-action]');
  if (actionButton) actionButton.addEventListener('click', () => action.run(actionButton));
  document.body.appendChild(open);
  releaseFocus = holdFocus(open, close);
}

export { close as closeLightbox };
