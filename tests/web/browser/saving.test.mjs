// Saving what the PC offers: the iPhone share sheet (with the retry after a refused sheet),
// saving everything at once, and the Android download.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cleanUp,
  launchBrowser,
  phoneContext,
  sampleImage,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

// Headless Chromium has no share sheet; this one refuses the first call the way iOS does
// when the tap that started a long download no longer counts, and records the rest.
function fakeShareSheet(refuseFirst) {
  window.__shares = [];
  let calls = 0;
  Object.defineProperty(navigator, 'canShare', { value: (data) => Array.isArray(data?.files) });
  Object.defineProperty(navigator, 'share', {
    value: async ({ files }) => {
      calls++;
      if (refuseFirst && calls === 1) throw new DOMException('user activation expired', 'NotAllowedError');
      window.__shares.push(files.map((f) => `${f.name}:${f.size}:${f.type}`));
    },
  });
}

describe('saving on the phone', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    await ravo.offer('kumsal.png', 'image/png', sampleImage);
    await ravo.offer('liste.csv', 'text/csv', Buffer.from('a;b\n1;2\n'));
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('iPhone: a refused share sheet leaves a ready button whose tap shares from memory', async () => {
    const context = await phoneContext(browser, 'iPhone 13');
    const phone = await context.newPage();
    await phone.addInitScript(fakeShareSheet, true);
    await watchMessages(phone);
    // 127.0.0.1 is a secure context, as the phone's HTTPS address is.
    await phone.goto(`http://127.0.0.1:${ravo.port}/?k=${ravo.token}`);
    const row = phone.locator('.row', { hasText: 'kumsal.png' });
    await row.getByRole('button', { name: 'Kaydet' }).click();
    await row.getByRole('button', { name: 'Hazır — kaydetmek için dokun' }).click();
    await phone.waitForFunction(() => window.__shares.length === 1);
    assert.deepEqual(await phone.evaluate(() => window.__shares[0]), [`kumsal.png:${sampleImage.length}:image/png`]);
    await row.locator('.sub', { hasText: '✓ kaydedildi' }).waitFor();
    assert.equal(await row.getByRole('button', { name: 'Kaydet' }).count(), 1);
    const seen = (await ravo.state()).items.find((it) => it.name === 'kumsal.png').seen;
    assert.equal(seen, true);
    await context.close();
  });

  test('iPhone: "Tümünü kaydet" shares every pending file in one sheet', async () => {
    await ravo.offer('ikinci.pdf', 'application/pdf', Buffer.alloc(5000, 3));
    const context = await phoneContext(browser, 'iPhone 13');
    const phone = await context.newPage();
    await phone.addInitScript(fakeShareSheet, false);
    await phone.goto(`http://127.0.0.1:${ravo.port}/?k=${ravo.token}`);
    await phone.getByRole('button', { name: 'Tümünü kaydet (2)' }).click();
    await phone.waitForFunction(() => window.__shares.length === 1);
    const shared = (await phone.evaluate(() => window.__shares[0])).map((f) => f.split(':')[0]);
    assert.deepEqual(shared.sort(), ['ikinci.pdf', 'liste.csv']);
    await phone.getByRole('button', { name: /^Tümünü kaydet/ }).waitFor({ state: 'detached' });
    await context.close();
  });

  test('Android: Kaydet downloads the file under its own name', async () => {
    await ravo.offer('rapor.txt', 'text/plain', Buffer.from('Android indirmesi'));
    const context = await phoneContext(browser, 'Pixel 7', { acceptDownloads: true });
    const phone = await context.newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    const row = phone.locator('.row', { hasText: 'rapor.txt' });
    const [download] = await Promise.all([
      phone.waitForEvent('download'),
      row.getByRole('button', { name: 'Kaydet' }).click(),
    ]);
    assert.equal(download.suggestedFilename(), 'rapor.txt');
    await waitForToast(phone, "İndiriliyor → İndirilenler klasörü (fotoğraflar Galeri'de görünür)");
    await row.locator('.sub', { hasText: '✓ kaydedildi' }).waitFor();
    await context.close();
  });

  test('a share-target return shows its toast and cleans the address; no key shows the pairing screen', async () => {
    const context = await phoneContext(browser, 'Pixel 7');
    const phone = await context.newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL(`k=${ravo.token}&sent=3`));
    await waitForToast(phone, "✓ PC'ye gönderildi (3 öğe)");
    assert.equal(phone.url(), ravo.phoneURL());
    await context.close();

    const fresh = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await fresh.goto(`http://127.0.0.1:${ravo.port}/`);
    await fresh.getByRole('heading', { name: "Ravo'ya bağlanın" }).waitFor();
    assert.equal(await fresh.getByText('Eşleştirme anahtarı değişmiş.', { exact: false }).count(), 0);
  });
});
