// The PC view's side column: status and pairing, settings, the PC clipboard card.
import { fmtTime } from '../core/format.js';
import { html } from '../core/html.js';
import { page, state } from '../core/page.js';
import { chosenAddress, pairingAddress } from '../core/urls.js';
import { autostartLabel, capabilities } from './capabilities.js';
import { pcView, phoneConnected } from './pc_state.js';
import { qrSvg } from './qr_code.js';

// The switches whose desktop feature this PC has; none until the first reply tells.
function switches(caps) {
  return [
    ['autoClipToPC', 'Telefondan gelen metni PC panosuna otomatik koy', true],
    ['watchPCClip', "PC'de kopyaladığım metni telefon için hazır tut", caps.clipWatch],
    ['notify', 'Bir şey gelince bildirim göster', caps.tray],
    ['autostart', autostartLabel(caps.platform), caps.autostart],
  ].filter(([, , present]) => present);
}

// While the program cannot be reached, neither "bağlı" nor "bekleniyor" would be the truth.
export function statusLine() {
  if (state.offline) return html`<i class="dot"></i><b>Bağlantı yok</b>`;
  const on = phoneConnected(state.phoneSeen, state.now);
  return html`
    <i class="dot ${on ? 'ok' : ''}"></i>
    <b>${on ? 'Telefon bağlı' : 'Telefon bekleniyor'}</b>
    ${!on && state.phoneSeen ? html`<span class="mute small">son: ${fmtTime(state.phoneSeen, state.now)}</span>` : ''}`;
}

function qrBox() {
  // Until the first reply nothing is known about the network; an empty box avoids a false alarm.
  if (state.connecting) return html`<div class="qr-box"></div>`;
  const ips = state.info?.ips;
  const chosen = chosenAddress(ips, pcView.qrIndex);
  if (!chosen) {
    return html`<div class="qr-box empty-qr"><b>Ağ bağlantısı bulunamadı.</b><span>PC bir Wi-Fi'a bağlı mı?</span></div>`;
  }
  const address = pairingAddress(chosen.ip, state.info.port, page.key);
  const svg = qrSvg(address);
  return html`<div class="qr-box ${state.offline ? 'dim' : ''}" data-qr="${address}">${svg || ''}</div>`;
}

function addressChooser() {
  const ips = state.info?.ips || [];
  if (ips.length < 2) return '';
  const current = Math.min(pcView.qrIndex, ips.length - 1);
  return html`
    <label class="chooser">Okunmuyorsa başka ağ:
      <select data-change="qrIndex">
        ${ips.map((entry, i) => html`<option value="${i}" ${i === current ? html`selected` : ''}>${entry.ip} (${entry.name})</option>`)}
      </select>
    </label>`;
}

function statusCard() {
  const info = state.info;
  const caps = capabilities(state.settings);
  return html`
    <section class="card">
      <div class="status" id="pcStatus" role="status">${statusLine()}</div>
      ${state.offline ? html`<div class="banner bad">Ravo arka planda çalışmıyor. Masaüstündeki Ravo'yu yeniden açın.</div>` : ''}
      ${caps.firewall && info && info.firewall === false
        ? html`<div class="banner warn inline-banner">
            <span>Güvenlik duvarı izni verilmedi; telefon bağlanamayabilir.</span>
            <button class="btn small" data-act="firewall">İzin ver</button>
          </div>`
        : ''}
      ${qrBox()}
      <p class="small"><b>İlk eşleştirme:</b> QR kodu telefonun kamerasıyla okutun, çıkan bağlantıya
        dokunun ve adımları izleyin. Bir kez yapmanız yeterli.</p>
      ${addressChooser()}
      <p class="small mute">Kalıcı adres: <b>${info?.host || 'ravo.local'}</b></p>
    </section>`;
}

function settingsCard() {
  const settings = state.settings || {};
  return html`
    <section class="card">
      <h2>Ayarlar</h2>
      ${(state.settings ? switches(capabilities(state.settings)) : []).map(([key, label]) => html`
        <label class="switch-row">
          <span>${label}</span>
          <input type="checkbox" role="switch" data-change="setting" data-setting="${key}" ${settings[key] ? html`checked` : ''}>
          <span class="switch" aria-hidden="true"></span>
        </label>`)}
      <div class="actions">
        <button class="btn small" data-act="openFolder">📁 Gelenler klasörü</button>
        <button class="btn small" data-act="newToken">Eşleştirmeyi sıfırla</button>
      </div>
      <p class="small mute version">Ravo ${typeof RAVO_VERSION === 'string' ? RAVO_VERSION : ''}</p>
    </section>`;
}

function clipCard() {
  if (!state.pcClip || !state.settings?.watchPCClip) return '';
  return html`
    <section class="card">
      <h2>PC panosu → telefon</h2>
      <div class="clip-text" tabindex="0">${state.pcClip}</div>
      <p class="small mute">iPhone'da telefonun arkasına üç kez dokunun; Android'de uygulamada
        "Telefon panosuna kopyala"ya basın.</p>
    </section>`;
}

export function sideColumn() {
  return html`
    <aside class="side">
      <div class="brand-block">
        <img src="/icon.png" alt="" class="app-icon small-icon">
        <div><h1 class="brand">Ravo</h1><div class="mute small">Telefon ⇄ PC kablosuz aktarım</div></div>
      </div>
      ${statusCard()}
      ${settingsCard()}
      ${clipCard()}
    </aside>`;
}
