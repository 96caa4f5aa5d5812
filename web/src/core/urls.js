// Addresses the page builds. Pure functions of their arguments.
import { baseName } from './format.js';

export function withKey(url, key) {
  return url + (url.includes('?') ? '&' : '?') + 'k=' + encodeURIComponent(key);
}

export function fileAddress(item, download, key) {
  const path = '/f/' + item.id + '/' + encodeURIComponent(baseName(item));
  return withKey(download ? path + '?dl=1' : path, key);
}

export function pairingAddress(ip, port, key) {
  return `http://${ip}:${port}/?k=${key}&p=1`;
}

// The QR address uses the chosen entry, or the last one when the list has shrunk since.
export function chosenAddress(ips, index) {
  if (!Array.isArray(ips) || ips.length === 0) return null;
  return ips[Math.min(index, ips.length - 1)];
}

export function isDottedIPv4(host) {
  return /^\d{1,3}(\.\d{1,3}){3}$/.test(host);
}

// The plain-HTTP port of the program seen from a page address: HTTPS listens one above it.
export function httpPortOf(protocol, port) {
  const own = port ? Number(port) : protocol === 'https:' ? 443 : 80;
  return protocol === 'https:' ? own - 1 : own;
}

// Shortcuts talk plain HTTP, so their addresses never carry the HTTPS port.
export function shortcutBase({ info, isPC, protocol, hostname, port }) {
  let httpPort = info?.port;
  if (!httpPort) httpPort = port ? httpPortOf(protocol, port) : 8775;
  const host = isPC ? info?.host || 'ravo.local' : hostname;
  return `http://${host}:${httpPort}`;
}

export function shortcutAddresses(base, key) {
  return { send: `${base}/api/s?k=${key}`, clip: `${base}/api/clip?k=${key}` };
}
