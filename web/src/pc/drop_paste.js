// Files, folders and text dropped or pasted anywhere on the PC view go to the phone.
import { droppedFiles } from '../core/dropped_files.js';
import { state } from '../core/page.js';
import { sendText } from '../core/send_text.js';
import { toast } from '../core/toast.js';
import { uploadFiles } from '../core/upload.js';
import { downloadURLData } from './pc_items.js';
import { pcView } from './pc_state.js';

let depth = 0;

function highlight(on) {
  document.getElementById('dropZone')?.classList.toggle('over', on);
}

function carriesOutsideData(event) {
  const types = [...(event.dataTransfer?.types || [])];
  return !pcView.draggingOwn && (types.includes('Files') || types.includes('text/plain'));
}

function filesOf(list) {
  return [...(list || [])].filter((f) => f instanceof File);
}

function isEditable(el) {
  return el && (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT');
}

export function installDropAndPaste() {
  document.addEventListener('dragstart', (event) => {
    const row = event.target.closest?.('[data-drag]');
    if (!row) return;
    const item = state.items.find((it) => it.id === row.dataset.drag);
    if (!item) return;
    pcView.draggingOwn = true;
    event.dataTransfer.setData('DownloadURL', downloadURLData(item, location.origin));
    event.dataTransfer.effectAllowed = 'copy';
  });
  document.addEventListener('dragend', () => {
    pcView.draggingOwn = false;
  });
  document.addEventListener('dragenter', (event) => {
    if (!carriesOutsideData(event)) return;
    event.preventDefault();
    depth++;
    highlight(true);
  });
  document.addEventListener('dragleave', (event) => {
    if (pcView.draggingOwn) return;
    depth = Math.max(0, depth - 1);
    if (depth === 0) highlight(false);
  });
  document.addEventListener('dragover', (event) => {
    if (!carriesOutsideData(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (pcView.draggingOwn) return;
    event.preventDefault();
    depth = 0;
    highlight(false);
    if ([...(event.dataTransfer?.types || [])].includes('Files')) {
      droppedFiles(event.dataTransfer).then(
        (parts) => (parts.length ? uploadFiles(parts, 'phone') : toast('Bırakılan klasörde dosya yok')),
        () => toast('Bırakılan klasör okunamadı'),
      );
      return;
    }
    const text = event.dataTransfer?.getData('text/plain');
    if (text) sendText(text, 'phone');
  });
  document.addEventListener('paste', (event) => {
    const files = filesOf(event.clipboardData?.files);
    if (files.length) {
      event.preventDefault();
      uploadFiles(files, 'phone');
      return;
    }
    if (isEditable(document.activeElement)) return;
    const text = event.clipboardData?.getData('text/plain');
    if (text) {
      event.preventDefault();
      sendText(text, 'phone');
    }
  });
}
