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

const hostName = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$/i;

// Names to try for the permanent address: the program's own answer first, then the default.
// Only plain host names are kept, since each becomes part of an address the page moves to.
export function nameCandidates(own) {
  if (!own) return ['ravo.local'];
  const pc = typeof own.pc === 'string' && own.pc ? own.pc.toLowerCase() + '.local' : '';
  return [own.host, pc].filter((name) => typeof name === 'string' && hostName.test(name));
}
