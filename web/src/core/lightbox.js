// Full-screen preview of a picture or video. On the phone an outgoing item can be saved from
// here; in the PC view an incoming item can be opened.
import { fileURL } from './api.js';
import { isImage, isVideo } from './format.js';
import { html } from './html.js';

let open = null;

function close() {
  if (!open) return;
  open.querySelector('video')?.pause();
  open.remove();
  open = null;
  document.removeEventListener('keydown', onKey);
}

function onKey(event) {
  if (event.key === 'Escape') close();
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
  open.innerHTML = String(html`
    <div class="lb-bar">
      <button class="lb-close" data-lb-close>✕ Kapat</button>
      <span class="lb-name">${item.name}</span>
      ${action ? html`<button class="btn primary" data-lb-action>${action.label}</button>` : ''}
    </div>
    <div class="lb-body">${body(item)}</div>`);
  open.querySelector('[data-lb-close]').addEventListener('click', close);
  const actionButton = open.querySelector('[data-lb-action]');
  if (actionButton) actionButton.addEventListener('click', () => action.run(actionButton));
  document.body.appendChild(open);
  document.addEventListener('keydown', onKey);
}

export { close as closeLightbox };
