// Which save path a file takes. Above this size a file is never read into memory (a Blob for
// the share sheet could end the tab on a phone); the browser's own download streams it to disk.
export const largeFileBytes = 256 * 1024 * 1024;

export function isLarge(item) {
  return item.kind === 'file' && item.size > largeFileBytes;
}

export function isPdf(item) {
  return item.mime === 'application/pdf' || /\.pdf$/i.test(item.name || '');
}
