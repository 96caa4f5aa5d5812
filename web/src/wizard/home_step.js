// Last step: put the app on the home screen (installed app on Android, "Ana Ekrana Ekle" on
// iPhone), where it opens without the browser and keeps its pairing.
import { onAction } from '../core/actions.js';
import { html } from '../core/html.js';
import { hasInstallPrompt, useInstallPrompt } from '../core/install_prompt.js';
import { page, state } from '../core/page.js';
import { poll } from '../core/poll.js';
import { toast } from '../core/toast.js';
import { render } from '../core/view.js';
import { showWizard } from './wizard_page.js';

// The steps name the install button only while Chrome offers it; otherwise its menu.
function androidPart() {
  const held = hasInstallPrompt();
  const onlyWith = held ? '' : html`hidden`;
  const onlyWithout = held ? html`hidden` : '';
  return html`
    <button class="btn primary big" data-act="wizInstall" data-install ${onlyWith}>📲 Ravo'yu telefona yükle</button>
    <ol class="steps">
      <li data-install ${onlyWith}>Yukarıdaki düğmeye basıp <b>Yükle</b> deyin.</li>
      <li data-no-install ${onlyWithout}>Chrome'un sağ üstteki <b>⋮</b> menüsünü açıp <b>Ana ekrana ekle</b>'ye
        (bazı sürümlerde <b>Uygulamayı yükle</b>) dokunun ve <b>Yükle</b> deyin.</li>
      <li>Ravo bundan sonra ana ekranda ve paylaş menüsünde görünür.</li>
    </ol>`;
}

function iphonePart() {
  return html`
    <ol class="steps">
      <li>Safari'nin alt çubuğundaki paylaş simgesine <b>⬆︎</b> dokunun.</li>
      <li>Listeyi kaydırıp <b>Ana Ekrana Ekle</b>'yi seçin.</li>
      <li><b>Uygulama olarak aç</b> açık kalsın ve <b>Ekle</b>'ye dokunun.</li>
      <li>Bundan sonra Ravo'yu ana ekrandaki simgesinden açın; eşleştirme orada saklı kalır.</li>
    </ol>`;
}

export function homeScreenStep() {
  page.wizard = true;
  showWizard(html`
    <div class="wiz">
      <h1>${page.android ? "Son adım: Ravo'yu yükle" : 'Son adım: ana ekrana ekle'}</h1>
      ${page.secure ? html`<div class="box ok">🔒 Güvenli bağlantı hazır.</div>` : ''}
      <section class="card">${page.android ? androidPart() : iphonePart()}</section>
      <button class="btn plain wide" data-act="wizLeave">Ana ekrana eklemeden devam et</button>
    </div>`);
}

export function installHomeStepActions() {
  onAction('wizInstall', async () => {
    if (await useInstallPrompt()) toast('✓ Ravo yüklendi. Ana ekrandan açın.', 4000);
  });
  onAction('wizLeave', () => {
    page.wizard = false;
    state.rendered = false;
    history.replaceState(null, '', `/?k=${encodeURIComponent(page.key)}`);
    document.getElementById('app').className = '';
    render();
    poll();
  });
}
