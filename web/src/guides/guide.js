// The setup guides: the phone shows the one for its platform, the PC view both.
import { html } from '../core/html.js';
import { page, state } from '../core/page.js';
import { shortcutAddresses, shortcutBase } from '../core/urls.js';
import { androidGuide } from './android_guide.js';
import { iphoneGuide } from './iphone_guide.js';

export function guideAddresses() {
  const base = shortcutBase({
    info: state.info,
    isPC: page.isPC,
    protocol: location.protocol,
    hostname: location.hostname,
    port: location.port,
  });
  const { send, clip } = shortcutAddresses(base, page.key);
  const first = state.info?.ips?.[0]?.ip;
  const ip = state.info && first ? `http://${first}:${state.info.port}` : '';
  return { send, clip, ip };
}

export function guideHTML({ platform }) {
  const addresses = guideAddresses();
  if (!page.isPC) {
    return platform === 'android' ? androidGuide() : iphoneGuide(addresses);
  }
  return html`
    <h3 class="guide-head">iPhone</h3>
    <div class="box info">Bu adımlar telefonda yapılır. Adresleri en kolay telefondaki uygulamanın
      Kurulum sekmesinden kopyalarsınız; her birinin yanında "Kopyala" düğmesi vardır.</div>
    ${iphoneGuide(addresses)}
    <h3 class="guide-head">Android</h3>
    <div class="box info">Bu adımlar telefonda yapılır. QR kodu okutup sihirbazın iki adımını
      tamamlamak dışında bir şey ayarlamanız gerekmez.</div>
    ${androidGuide()}`;
}
