// Android: the installed web app is a share target by itself; nothing else to set up.
import { html } from '../core/html.js';
import { section } from './guide_parts.js';

export function androidGuide() {
  return html`
    <div class="guide">
      <div class="intro">
        <b>Ek bir uygulama ya da kısayol gerekmez.</b>
        <p>Telefona yüklenen Ravo, paylaş menüsünde kendiliğinden görünür.</p>
      </div>
      ${section('1. Paylaş menüsüyle gönderme', html`
        <p>Galeri, Dosyalar ya da herhangi bir uygulamada <b>Paylaş</b>'a dokunup <b>Ravo</b>'yu seçin.
          Uygulama kısa bir an açılır ve "✓ PC'ye gönderildi" der; PC'de bir bildirim görünür.</p>`, true)}
      ${section('2. Metin: iki yönde', html`
        <p>Telefondan: bir metni seçip <b>Paylaş → Ravo</b> deyin ya da uygulamada
          <b>Panomdakini gönder</b>'e dokunun.</p>
        <p>PC'den: PC'de kopyaladığınız metin uygulamadaki <b>PC'de son kopyalanan</b> kartında
          görünür; <b>Telefon panosuna kopyala</b>'ya dokunun.</p>`)}
      ${section("3. PC'den dosya alma", html`
        <p>Dosyaları PC'deki Ravo penceresine sürükleyin; telefonda <b>Kaydet</b> ya da
          <b>Tümünü kaydet</b>'e dokunun. Dosyalar İndirilenler klasörüne, fotoğraf ve videolar
          Galeri'ye düşer.</p>`)}
      ${section('Paylaş menüsünde Ravo yoksa', html`
        <p>Uygulama Chrome'un <b>⋮</b> menüsündeki <b>Uygulamayı yükle</b> ile yüklenmiş olmalı;
          bu adım bir kez internet isteyebilir. Paylaş menüsü yalnızca güvenli bağlantıyla çalışır,
          bu yüzden sertifika adımı gereklidir.</p>`)}
      ${section('Bağlanamıyorsa', html`
        <ul class="bullets">
          <li>Telefon ile PC aynı Wi-Fi ağında olmalı; modem yoksa telefonun erişim noktasını kullanın.</li>
          <li>Sertifikayı yükledikten sonra Android'in gösterdiği "ağ izlenebilir" uyarısı yalnızca
            Ravo'nun bu PC'deki yerel sertifikasıyla ilgilidir; internet trafiğinize dokunmaz.</li>
          <li>PC'nin adresi değişirse QR kodu yeniden okutun.</li>
        </ul>`)}
    </div>`;
}
