// Asks a program address whether this program answers there. Any failure (no answer in time,
// untrusted certificate, another program) counts as "not there".
export async function ping(base, ms) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ms);
  try {
    const res = await fetch(base + '/api/ping', { cache: 'no-store', signal: controller.signal });
    const data = await res.json();
    return data && data.app === 'ravo' ? data : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// Names to try for the permanent address: the program's own answer first, then the default.
export function nameCandidates(own) {
  if (!own) return ['ravo.local'];
  const names = [own.host, own.pc ? String(own.pc).toLowerCase() + '.local' : ''];
  return names.filter((name) => typeof name === 'string' && name !== '');
}
