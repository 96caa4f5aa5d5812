// The pairing wizard on a phone that scanned the QR code: IP address → "ravo.local" → HTTPS.
// The browser maps ravo.local to the PC's address, as the program's multicast DNS would.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanUp, lanIP, launchBrowser, phoneContext, skipReason, startRavo } from './harness.mjs';

const skip = skipReason();
const resolveName = `--host-resolver-rules=MAP ravo.local ${lanIP}`;

describe('pairing wizard', { skip: skip || false }, () => {
  let ravo;

  before(async () => {
    ravo = await startRavo();
  });

  after(async () => {
    await cleanUp(ravo);
  });

  test('moves to ravo.local and then to HTTPS when the certificate is trusted', async () => {
    // This test profile alone trusts any certificate, standing in for the installed authority.
    const browser = await launchBrowser([resolveName, '--ignore-certificate-errors']);
    try {
      const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
      await phone.goto(ravo.phoneURL(`k=${ravo.token}&p=1`));
      await phone.waitForURL(`https://ravo.local:${ravo.port + 1}/?k=${ravo.token}&p=1`, { timeout: 20000 });
      await phone.getByRole('heading', { name: 'Son adım: ana ekrana ekle' }).waitFor();
      await phone.getByText('🔒 Güvenli bağlantı hazır.').waitFor();

      await phone.getByRole('button', { name: 'Ana ekrana eklemeden devam et' }).click();
      await phone.getByText('PC bağlı').waitFor();
      assert.equal(phone.url(), `https://ravo.local:${ravo.port + 1}/?k=${ravo.token}`);
      assert.equal(await phone.evaluate(() => localStorage.getItem('k')), ravo.token);
    } finally {
      await browser.close();
    }
  });

  test('shows the trust screen while the certificate is not trusted, and can skip it', async () => {
    const browser = await launchBrowser([resolveName]);
    try {
      const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
      await phone.goto(ravo.phoneURL(`k=${ravo.token}&p=1`));
      await phone.waitForURL(`http://ravo.local:${ravo.port}/?k=${ravo.token}&p=1`, { timeout: 20000 });
      await phone.getByRole('heading', { name: 'Ravo kurulumu' }).waitFor({ timeout: 10000 });
      await phone.getByText('✓ PC bulundu').waitFor();
      await phone.getByText('Adım 1 / 2 — Güvenli bağlantı (bir kez)').waitFor();
      assert.equal(await phone.getByRole('link', { name: 'Sertifikayı indir' }).getAttribute('href'), '/ravo.crt');

      await phone.getByRole('button', { name: 'Kontrol et ve devam et' }).click();
      await phone.getByText('Henüz güvenilmiyor.').waitFor({ timeout: 10000 });

      await phone.getByRole('button', { name: 'Şimdilik atla (Paylaş menüsü çalışmaz)' }).click();
      await phone.getByRole('heading', { name: "Son adım: Ravo'yu yükle" }).waitFor();
      assert.equal(phone.url(), `http://ravo.local:${ravo.port}/?k=${ravo.token}&p=2`);
    } finally {
      await browser.close();
    }
  });
});
