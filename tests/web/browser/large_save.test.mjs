// A file too large to hold in a phone's memory is saved by the browser's own download, on
// iPhone and on Android, and "Tümünü kaydet" says how many such files it includes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanUp, launchBrowser, MiB, phoneContext, skipReason, startRavo, waitForToast, watchMessages } from './harness.mjs';

const skip = skipReason();

describe('saving a large file', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    await ravo.offer('tatil.mov', 'video/quicktime', Buffer.alloc(300 * MiB, 7));
    await ravo.offer('not.txt', 'text/plain', Buffer.from('küçük'));
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  // The download path asks for the attachment (dl=1); the page itself never reads the file.
  async function saveLarge(device, url, toastText, pendingLabel) {
    const context = await phoneContext(browser, device, { acceptDownloads: true });
    const phone = await context.newPage();
    // A share sheet that records use: the large file must never reach it.
    await phone.addInitScript(() => {
      window.__shared = 0;
      Object.defineProperty(navigator, 'canShare', { value: () => true });
      Object.defineProperty(navigator, 'share', { value: async () => void window.__shared++ });
    });
    await watchMessages(phone);
    const reads = [];
    phone.on('request', (req) => {
      if (req.url().includes('/tatil.mov')) reads.push(new URL(req.url()).searchParams.get('dl'));
    });
    await phone.goto(url);
    if (pendingLabel) await phone.getByRole('button', { name: pendingLabel }).waitFor();
    const row = phone.locator('.row', { hasText: 'tatil.mov' });
    const [download] = await Promise.all([phone.waitForEvent('download'), row.getByRole('button', { name: 'Kaydet' }).click()]);
    assert.equal(download.suggestedFilename(), 'tatil.mov');
    assert.equal(new URL(download.url()).searchParams.get('dl'), '1');
    await waitForToast(phone, toastText);
    await row.locator('.sub', { hasText: '✓ kaydedildi' }).waitFor();
    await download.cancel();
    assert.deepEqual(reads.filter((dl) => dl !== '1'), [], 'the file was read for memory');
    assert.equal(await phone.evaluate(() => window.__shared), 0);
    await context.close();
  }

  test('iPhone: the download path and a hint on reaching Photos', async () => {
    // 127.0.0.1 is a secure context, where smaller files would go to the share sheet.
    await saveLarge(
      'iPhone 13',
      `http://127.0.0.1:${ravo.port}/?k=${ravo.token}`,
      "Büyük dosya İndirilenler klasörüne kaydediliyor. Fotoğraflar'a eklemek için Dosyalar'da açıp paylaşın.",
      'Tümünü kaydet (2, 1 büyük)',
    );
  });

  test('Android: the download path', async () => {
    await saveLarge('Pixel 7', ravo.phoneURL(), 'Büyük dosya İndirilenler klasörüne kaydediliyor.');
  });
});
