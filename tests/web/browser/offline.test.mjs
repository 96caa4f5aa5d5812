// The phone without its PC: the offline banner and its recovery, and the service worker
// opening the app and a kept file while the program is stopped.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cleanUp,
  launchBrowser,
  phoneContext,
  sampleImage,
  skipReason,
  startRavo,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

describe('phone without its PC', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('the offline banner appears when the program stops and goes when it is back', async () => {
    const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();

    await ravo.stop();
    await phone.getByText('Çevrimdışı').waitFor({ timeout: 15000 });
    await phone.getByText("PC'ye bağlı değilsiniz.").waitFor();
    await phone.locator('#phoneText').fill('bekleyen metin');
    await phone.getByRole('button', { name: "PC'ye gönder" }).click();
    await phone.waitForFunction(() => window.__toasts.some((t) => t.startsWith("PC'ye bağlı değilsiniz. Metin kutuda kaldı")));
    assert.equal(await phone.locator('#phoneText').inputValue(), 'bekleyen metin');

    await ravo.start();
    // The page's own back-off may find the PC before the click: the button is there only until
    // then, so either path must end connected.
    await phone.getByRole('button', { name: 'Tekrar dene' }).click({ timeout: 3000 }).catch(() => {});
    await phone.getByText('PC bağlı').waitFor({ timeout: 15000 });
    assert.equal(await phone.locator('.banner').count(), 0);
    await phone.close();
  });

  test('the service worker opens the page and a kept file with the program stopped', async () => {
    if (!(await ravo.ping())) await ravo.start();
    await ravo.offer('deniz.png', 'image/png', sampleImage);
    // 127.0.0.1 is a secure context, where the page registers its service worker.
    const context = await phoneContext(browser, 'iPhone 13');
    const phone = await context.newPage();
    await watchMessages(phone);
    const url = `http://127.0.0.1:${ravo.port}/?k=${ravo.token}`;
    await phone.goto(url);
    await phone.waitForFunction(() => navigator.serviceWorker?.controller, null, { timeout: 15000 });
    // Controlled from the start, the page pre-fetches the small file into the files cache.
    await phone.reload();
    const row = phone.locator('.row', { hasText: 'deniz.png' });
    await row.locator('.sub', { hasText: '📱 telefonda' }).waitFor({ timeout: 15000 });

    await ravo.stop();
    await phone.reload();
    await phone.getByText('Çevrimdışı').waitFor({ timeout: 15000 });
    await row.locator('.sub', { hasText: '📱 telefonda' }).waitFor();
    await row.locator('.thumb').click();
    const shown = phone.locator('.lightbox img');
    await shown.waitFor();
    await phone.waitForFunction(() => document.querySelector('.lightbox img')?.naturalWidth === 512);
    await phone.getByRole('button', { name: '✕ Kapat' }).click();
    assert.equal(await phone.locator('.lightbox').count(), 0);
    await context.close();
  });
});
