// iPhone: two shortcuts in the Shortcuts app, bound to back taps and the share sheet.
import { html } from '../core/html.js';
import { section, urlRow } from './guide_parts.js';

function sendShortcut(send) {
  return html`
    ${urlRow('Bu adrese ihtiyacınız olacak:', send)}
    <ol class="steps">
      <li><b>Kısayollar</b> uygulamasını açın ve sağ üstteki <b>+</b> ile yeni bir kısayol oluşturun.</li>
      <li>Üstteki adına dokunup <b>PC'ye Gönder</b> yazın.</li>
      <li><b>ⓘ</b> (Ayrıntılar) bölümünde <b>Paylaşma Listesinde Göster</b>'i açın.</li>
      <li>İlk satır "Paylaşma Listesinden <b>Her Şey</b> girdisi al" olsun; türlere dokunmayın.</li>
      <li>Aynı satırda <b>Girdi yoksa</b> seçeneğini <b>Panoyu Al</b> yapın.</li>
      <li>Arama kutusuna <b>Her Biri İçin Yinele</b> yazıp ekleyin; girdisi <b>Kısayol Girdisi</b> olsun.</li>
      <li>Döngünün içine <b>URL İçeriğini Al</b> ekleyin ve URL olarak yukarıdaki adresi yapıştırın.</li>
      <li><b>Göster</b>'e dokunun: <b>Yöntem</b> = <b>POST</b>, <b>İstek Gövdesi</b> = <b>Form</b>.</li>
      <li><b>Yeni alan ekle → Dosya</b>: anahtar <code>f</code>, değer <b>Yinelenen Öge</b>.</li>
      <li><b>Yeni alan ekle → Metin</b>: anahtar <code>t</code>, değer <b>Yinelenen Öge</b>.</li>
      <li>Döngü <b>Yinelemeyi Bitir</b> ile kapanır. Kısayolu bir kez çalıştırın ve çıkan izinlere
        <b>İzin Ver</b> / <b>Her Zaman İzin Ver</b> deyin.</li>
    </ol>
    <div class="summary">
      <div>Paylaşma Listesinden girdi al — yoksa: Panoyu Al</div>
      <div>Kısayol Girdisi'ndeki her biri için yinele</div>
      <div class="indent">URL İçeriğini Al (POST, Form: f = Yinelenen Öge, t = Yinelenen Öge)</div>
      <div>Yinelemeyi Bitir</div>
    </div>`;
}

function clipShortcut(clip) {
  return html`
    <ol class="steps">
      <li>Yeni bir kısayol oluşturun ve adını <b>PC Panosu</b> yapın.</li>
      <li><b>URL İçeriğini Al</b> ekleyin ve URL olarak şu adresi yapıştırın (yöntem GET kalsın):</li>
    </ol>
    ${urlRow('Pano adresi:', clip)}
    <ol class="steps" start="3">
      <li><b>Panoya Kopyala</b> ekleyin; girdisi <b>URL İçerikleri</b> olsun.</li>
      <li>İsterseniz <b>Bildirim Göster</b> ekleyip "PC panosu kopyalandı" yazın.</li>
    </ol>`;
}

const backTap = html`
  <ol class="steps">
    <li><b>Ayarlar → Erişilebilirlik → Dokunma → Arkaya Dokunma</b>'yı açın.</li>
    <li><b>İki Kez Dokunma</b>: <b>PC'ye Gönder</b>. Bir metni kopyalayıp telefonun arkasına iki kez
      dokunduğunuzda metin PC'ye gider.</li>
    <li><b>Üç Kez Dokunma</b>: <b>PC Panosu</b>. PC'de kopyaladığınız metin iPhone panosuna gelir.</li>
    <li>İlk kullanımda "yapıştırmaya izin ver" sorusuna <b>İzin Ver</b> deyin; sormaması için
      <b>Ayarlar → Uygulamalar → Kısayollar → Diğer Uygulamalardan Yapıştır → İzin Ver</b>.</li>
  </ol>`;

const shareSheet = html`
  <p>Fotoğraflar, Dosyalar, Safari ya da herhangi bir uygulamada <b>Paylaş</b> simgesine dokunun
    ve listeden <b>PC'ye Gönder</b>'i seçin.</p>
  <p>Fotoğraf ve videolar orijinal kalitesinde gider. Gelen her şey için PC'de bir bildirim görünür.</p>`;

const automation = html`
  <p>iOS, her kopyalamada kendiliğinden bir şey gönderemez. Yakın bir çözüm:
    <b>Kısayollar → Otomasyon → + → Uygulama</b>; sık kullandığınız uygulamaları seçin,
    <b>Kapatıldığında</b> ve <b>Hemen Çalıştır</b> deyin, eylem olarak <b>PC'ye Gönder</b>'i seçin.</p>
  <p>Aynı metin iki kez gelirse PC'de ikinci kez eklenmez.</p>`;

function troubleshooting(ip) {
  return html`
    <ul class="bullets">
      <li>Telefon ile PC aynı Wi-Fi ağında olmalı; misafir ağları cihazları birbirinden ayırır.</li>
      <li>Modem yoksa telefonun <b>Kişisel Erişim Noktası</b>'nı açıp PC'yi ona bağlayın.</li>
      <li>Kısayol "sunucu bulunamadı" derse adreslerdeki <code>ravo.local</code> yerine PC'nin IP
        adresini yazın${ip ? html`: <code>${ip}</code>` : ''}. IP adresi zamanla değişebilir, ad değişmez.</li>
      <li>PC'de sistem tepsisindeki Ravo menüsünden <b>Güvenlik duvarı iznini ver</b>'i seçin.</li>
      <li><b>Ayarlar → Gizlilik ve Güvenlik → Yerel Ağ</b>'da Kısayollar ve Safari açık olmalı.</li>
    </ul>`;
}

export function iphoneGuide({ send, clip, ip }) {
  return html`
    <div class="guide">
      <div class="intro">
        <b>Neler kuracağız? (bir kez, ~5 dakika)</b>
        <p>Kısayollar uygulamasında iki kısayol:</p>
        <ul class="bullets">
          <li><b>PC'ye Gönder</b>: her uygulamanın Paylaş menüsünden metin, dosya, fotoğraf ya da
            video gönderir; telefonun arkasına iki kez dokununca kopyaladığınız metni gönderir.</li>
          <li><b>PC Panosu</b>: PC'de kopyaladığınız metni, arkaya üç kez dokununca iPhone panosuna koyar.</li>
        </ul>
      </div>
      ${section("1. \"PC'ye Gönder\" kısayolu", sendShortcut(send), true)}
      ${section('2. "PC Panosu" kısayolu', clipShortcut(clip))}
      ${section('3. Arkaya dokunma', backTap)}
      ${section('4. Paylaş menüsünden gönderme', shareSheet)}
      ${section('İsteğe bağlı: kopyalayınca otomatik gönder', automation)}
      ${section('Bağlanamıyorsa', troubleshooting(ip))}
    </div>`;
}
