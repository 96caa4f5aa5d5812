// Step 1 of 2: the phone must trust the program's own certificate authority once, so that the
// page can move to HTTPS (share menu, saving to Photos, clipboard).
import { onAction } from '../core/actions.js';
import { html } from '../core/html.js';
import { page } from '../core/page.js';
import { homeScreenStep } from './home_step.js';
import { ping } from './ping.js';
import { httpsBase, pairingQuery, showWizard } from './wizard_page.js';

let checkResult = null;

function androidSteps() {
  return html`
    <ol class="steps">
      <li><a class="btn primary" href="/ravo.crt" download="ravo.crt" data-follow>Sertifikayı indir</a></li>
      <li><b>Ayarlar</b>'ı açın, arama kutusuna <b>sertifika</b> yazın ve <b>CA sertifikası</b>'nı seçin.
        <span class="mute">(Samsung: Ayarlar → Güvenlik ve gizlilik → Diğer güvenlik ayarları →
        Cihaz depolama biriminden yükle → CA sertifikası. Diğer telefonlar: Ayarlar → Güvenlik →
        Şifreleme ve kimlik bilgileri → Sertifika yükle → CA sertifikası.)</span></li>
      <li>Uyarıda <b>Yine de yükle</b>'ye dokunun, ekran kilidinizi açın ve İndirilenler
        klasöründen <b>ravo.crt</b>'yi seçin.</li>
      <li>Chrome'a dönüp aşağıdaki düğmeye basın. Olmazsa Chrome'u kapatıp yeniden açın ve QR
        kodu yeniden okutun.</li>
    </ol>`;
}

function iphoneSteps() {
  return html`
    <ol class="steps">
      <li><a class="btn primary" href="/ravo.mobileconfig" data-follow>Profili indir</a>
        <span class="mute">Çıkan soruya <b>İzin Ver</b>, sonra <b>Kapat</b> deyin.</span></li>
      <li><b>Ayarlar</b>'da en üstte görünen <b>Profil İndirildi</b>'ye dokunun ve <b>Yükle</b>
        deyip parolanızı girin.</li>
      <li><b>Ayarlar → Genel → Hakkında → Sertifika Güvenilirlik Ayarları</b>'nda Ravo
        sertifikası için tam güveni açın.</li>
      <li>Safari'ye dönüp aşağıdaki düğmeye basın.</li>
    </ol>`;
}

function checkLine() {
  if (checkResult === 'checking') return html`<p class="check">Kontrol ediliyor…</p>`;
  if (checkResult !== 'failed') return '';
  const hint = page.android
    ? "2. ve 3. adımları kontrol edin, sonra Chrome'u kapatıp açın."
    : '2. ve 3. adımları kontrol edin (özellikle "Sertifika Güvenilirlik Ayarları" anahtarı).';
  return html`<p class="check bad"><b>Henüz güvenilmiyor.</b> ${hint}</p>`;
}

function draw() {
  const host = location.hostname;
  const named = !/^\d/.test(host);
  showWizard(html`
    <div class="wiz">
      <h1>Ravo kurulumu</h1>
      <div class="box ok">✓ PC bulundu${named
        ? html`: <b>${host}</b><br><span class="small">Artık IP adresi gerekmez; bu ad ağ değişse de çalışır.</span>`
        : ''}</div>
      <section class="card">
        <h2>Adım 1 / 2 — Güvenli bağlantı (bir kez)</h2>
        <p>Telefonun bu PC'ye güvenmesi gerekiyor. Bunun için PC'deki Ravo'nun kendi sertifikası
          yüklenir; internet kullanılmaz, her şey ev ağınızda kalır.</p>
        ${page.android ? androidSteps() : iphoneSteps()}
        <button class="btn primary wide" data-act="wizCheck">Kontrol et ve devam et</button>
        ${checkLine()}
      </section>
      <button class="btn plain wide" data-act="wizSkip">Şimdilik atla (${
        page.android ? 'Paylaş menüsü çalışmaz' : 'kaydetme sınırlı olur'})</button>
    </div>`);
}

export function trustScreen() {
  checkResult = null;
  draw();
}

export function installTrustActions() {
  onAction('wizCheck', async () => {
    checkResult = 'checking';
    draw();
    if (await ping(httpsBase(), 4000)) {
      location.replace(httpsBase() + pairingQuery());
      return;
    }
    checkResult = 'failed';
    draw();
  });
  onAction('wizSkip', () => {
    history.replaceState(null, '', `/?k=${encodeURIComponent(page.key)}&p=2`);
    homeScreenStep();
  });
}
