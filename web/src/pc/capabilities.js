// What this PC's desktop offers, from the state's settings block. A server that reports no
// "caps" predates them and has every feature.
const features = ['tray', 'clipWatch', 'autostart', 'firewall', 'sendTo'];

export function capabilities(settings) {
  const caps = settings?.caps;
  const has = Object.fromEntries(features.map((name) => [name, !caps || caps[name] !== false]));
  return {
    ...has,
    platform: settings?.platform === 'linux' ? 'linux' : 'windows',
    sendToApp: typeof settings?.sendToApp === 'string' ? settings.sendToApp : '',
  };
}

export function autostartLabel(platform) {
  return platform === 'linux' ? 'Oturum açılınca otomatik başlat' : 'Windows açılınca otomatik başlat';
}

// The sentence of the drop zone's hint that names the send-to entry, or '' without one.
export function sendToHint({ sendTo, platform, sendToApp }) {
  if (!sendTo) return '';
  if (platform === 'windows') return 'Gezgin\'deki Gönder menüsünde "iPhone\'a Gönder" de vardır.';
  const manager = sendToApp ? `${sendToApp} dosya yöneticisinin` : 'Dosya yöneticisinin';
  return `${manager} sağ tık menüsünde "iPhone'a Gönder" de vardır.`;
}
