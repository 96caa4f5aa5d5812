// Files and text between a phone (iPhone emulation, LAN address) and the PC view (loopback).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cleanUp,
  launchBrowser,
  pcContext,
  phoneContext,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

describe('transfers between phone and PC view', { skip: skip || false }, () => {
  let ravo;
  let browser;
  let phone;
  let pc;
  let phoneMessages;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    phoneMessages = await watchMessages(phone);
    pc = await (await pcContext(browser)).newPage();
    await watchMessages(pc);
    await pc.goto(ravo.pcURL);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    // Marks the PC window so that a reload would show.
    await pc.evaluate(() => (window.__sameDocument = true));
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('two files go up with the progress sheet and appear in the PC view without a reload', async () => {
    await phone.evaluate(() => {
      window.__sheet = [];
      new MutationObserver(() => {
        const sheet = document.querySelector('.sheet');
        if (!sheet) return;
        const line = `${sheet.querySelector('h3').textContent}|${sheet.querySelector('[data-file]').textContent}`;
        if (window.__sheet.at(-1) !== line) window.__sheet.push(line);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await phone.locator('#phoneFiles').setInputFiles([
      { name: 'not defteri.txt', mimeType: 'text/plain', buffer: Buffer.from('merhaba PC\n') },
      { name: 'tatil.png', mimeType: 'image/png', buffer: Buffer.alloc(300000, 7) },
    ]);
    await waitForToast(phone, '✓ 2 dosya gönderildi');
    const sheetLines = await phone.evaluate(() => window.__sheet);
    assert.ok(sheetLines.includes("PC'ye gönderiliyor|1 / 2 — not defteri.txt"), sheetLines.join('\n'));
    assert.ok(sheetLines.includes("PC'ye gönderiliyor|2 / 2 — tatil.png"), sheetLines.join('\n'));
    assert.equal(await phone.locator('.sheet-layer').count(), 0);

    await pc.getByRole('tab', { name: 'Telefondan gelenler (2)' }).waitFor();
    await pc.locator('.row .name', { hasText: 'not defteri.txt' }).waitFor();
    await pc.locator('.row .name', { hasText: 'tatil.png' }).waitFor();
    assert.equal(await pc.evaluate(() => window.__sameDocument), true);
  });

  test('a cancelled upload keeps the finished file and never sends the rest', async () => {
    const cdp = await phone.context().newCDPSession(phone);
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency: 0,
      downloadThroughput: -1,
      uploadThroughput: 256 * 1024,
    });
    try {
      await phone.locator('#phoneFiles').setInputFiles([
        { name: 'birinci.txt', mimeType: 'text/plain', buffer: Buffer.from('1') },
        { name: 'ikinci.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(24 * 1024 * 1024, 1) },
        { name: 'ucuncu.txt', mimeType: 'text/plain', buffer: Buffer.from('3') },
      ]);
      await phone.locator('.sheet [data-file]', { hasText: '2 / 3 — ikinci.bin' }).waitFor();
      await phone.getByRole('button', { name: 'İptal' }).click();
      await waitForToast(phone, 'İptal edildi');
    } finally {
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
      });
    }
    assert.equal(await phone.locator('.sheet-layer').count(), 0);
    assert.deepEqual(phoneMessages.alerts, []);
    await pc.locator('.row .name', { hasText: 'birinci.txt' }).waitFor();
    const names = (await ravo.state()).items.map((it) => it.name);
    assert.ok(names.includes('birinci.txt'));
    assert.ok(!names.includes('ucuncu.txt'));
    assert.ok(!names.includes('ikinci.bin'));
  });

  test('text goes from the phone to the PC and back, as text and never as markup', async () => {
    const fromPhone = 'Telefondan <img src=x onerror="window.__ran=1"> & <b>selam</b>';
    await phone.locator('#phoneText').fill(fromPhone);
    await phone.getByRole('button', { name: "PC'ye gönder" }).click();
    await waitForToast(phone, "✓ Metin PC'ye gönderildi");
    assert.equal(await phone.locator('#phoneText').inputValue(), '');
    await pc.locator('.row .text', { hasText: fromPhone }).waitFor();

    // A draft in the phone's box survives the redraw that the PC's text causes.
    await phone.locator('#phoneText').fill('yarım kalan taslak');
    const fromPC = "PC'den telefona <script>window.__ran=2</script>\nsatır 2";
    await pc.locator('#pcText').fill(fromPC);
    await pc.locator('#pcText').press('Control+Enter');
    await waitForToast(pc, '✓ Metin telefona gönderildi');
    assert.equal(await pc.locator('#pcText').inputValue(), '');
    assert.match(await pc.locator('.seg.on').textContent(), /Telefona gönderilenler/);

    await phone.locator('.row.fresh .text', { hasText: "PC'den telefona <script>" }).waitFor();
    assert.equal(await phone.locator('.tab .badge').first().textContent(), '1');
    assert.equal(await phone.locator('#phoneText').inputValue(), 'yarım kalan taslak');
    for (const view of [phone, pc]) {
      assert.equal(await view.evaluate(() => window.__ran), undefined);
      assert.equal(await view.locator('.row img[src="x"], .row script').count(), 0);
    }
  });
});
