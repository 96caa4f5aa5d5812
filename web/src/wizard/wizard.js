// The pairing wizard a scanned QR code starts: IP address → ".local" name → HTTPS → home
// screen. Every move to another origin carries the key, since each origin stores its own.
import { html } from '../core/html.js';
import { page } from '../core/page.js';
import { httpPortOf, isDottedIPv4 } from '../core/urls.js';
import { httpsBase, pairingQuery, showWizard } from './wizard_page.js';
import { homeScreenStep } from './home_step.js';
import { nameCandidates, ping } from './ping.js';
import { trustScreen } from './trust_screen.js';

async function moveToPermanentName(httpPort) {
  const own = await ping(location.origin, 2500);
  for (const name of nameCandidates(own)) {
    if (await ping(`http://${name}:${httpPort}`, 2500)) {
      const port = location.port ? `:${location.port}` : '';
      location.replace(`${location.protocol}//${name}${port}${pairingQuery()}`);
      return true;
    }
  }
  return false;
}

export async function wizard() {
  page.wizard = true;
  showWizard(html`<div class="wiz-center"><div class="spinner"></div><p>Bağlanıyor…</p></div>`);
  const httpPort = httpPortOf(location.protocol, location.port);
  if (isDottedIPv4(location.hostname) && (await moveToPermanentName(httpPort))) return;
  if (location.protocol === 'http:' && page.pairing === '1') {
    if (await ping(httpsBase(), 2500)) {
      location.replace(httpsBase() + pairingQuery());
      return;
    }
    trustScreen();
    return;
  }
  homeScreenStep();
}
