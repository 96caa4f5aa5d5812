// Where the page remembers unfinished resumable uploads: one local storage entry, "tusUploads",
// holding { key: { fingerprint, upload } }, so that the same file chosen again after a reload
// continues at the server's offset. The shape follows what the upload client asks of a store.
import { readJSON, writeJSON } from './storage.js';

const storageKey = 'tusUploads';

function entries() {
  const all = readJSON(storageKey);
  return all && typeof all === 'object' ? all : {};
}

function listed(all, wanted) {
  return Object.entries(all)
    .filter(([, entry]) => wanted(entry))
    .map(([key, entry]) => ({ ...entry.upload, urlStorageKey: key }));
}

export const uploadStore = {
  async findAllUploads() {
    return listed(entries(), () => true);
  },
  async findUploadsByFingerprint(fingerprint) {
    return listed(entries(), (entry) => entry.fingerprint === fingerprint);
  },
  async removeUpload(key) {
    const all = entries();
    delete all[key];
    writeJSON(storageKey, all);
  },
  async addUpload(fingerprint, upload) {
    const all = entries();
    const key = `${fingerprint}#${Math.random().toString(36).slice(2, 10)}`;
    all[key] = { fingerprint, upload };
    writeJSON(storageKey, all);
    return key;
  },
};
