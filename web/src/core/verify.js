// Matches what this page sent with the items the PC reports, by the SHA-256 both sides
// computed: a row is "verified" when they agree and "differs" (with the file kept for sending
// again) when they do not.
const expected = [];
const results = new Map();

// `known`: the item ids that existed before the file went out; the item it became is new.
export function expectSent(file, sha256, known) {
  expected.push({ file, sha256, known });
}

function matchNew(item) {
  const candidate = (e) => !e.known.has(item.id) && e.file.size === (item.size || 0);
  // Same-size files sent together find their own record by digest first.
  let i = expected.findIndex((e) => candidate(e) && e.sha256 === item.sha256);
  if (i < 0) i = expected.findIndex(candidate);
  if (i < 0) return null;
  const [sent] = expected.splice(i, 1);
  const result = { ok: sent.sha256 === item.sha256, file: sent.file };
  results.set(item.id, result);
  return result;
}

// null when this page did not send the item (or the PC has no digest of it).
export function verification(item) {
  if (item.kind === 'text' || !item.sha256) return null;
  return results.get(item.id) ?? matchNew(item);
}
