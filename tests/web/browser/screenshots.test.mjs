// Pictures of the phone view (light and dark) and the PC view for the README, taken from a
// program holding a small, typical history.
import { after, before, describe, test } from 'node:test';
import {
  cleanUp,
  launchBrowser,
  pcContext,
  phoneContext,
  sampleImage,
  screenshot,
  skipReason,
  startRavo,
} from './harness.mjs';

const skip = skipReason();

describe('screenshots', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    await phone.locator('#phoneFiles').setInputFiles([
      { name: 'Sunum_Mart.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(2_400_000, 1) },
    ]);
    await phone.locator('#phoneText').fill('Toplantı notları: perşembe 14:00, B salonu');
    await phone.getByRole('button', { name: "PC'ye gönder" }).click();
    await phone.close();
    await ravo.offer('Fatura_2025-03.pdf', 'application/pdf', Buffer.alloc(184_000, 2));
    await ravo.post('/api/text', { text: 'Wi-Fi: EvAgi_5G  ·  şifre: deniz-kabugu-42', to: 'phone' });
    await ravo.offer('Tatil_fotografi.png', 'image/png', sampleImage);
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('phone view, light and dark', async () => {
    for (const [scheme, name] of [['light', 'phone-light.png'], ['dark', 'phone-dark.png']]) {
      const phone = await (await phoneContext(browser, 'iPhone 13', { colorScheme: scheme })).newPage();
      await phone.goto(ravo.phoneURL());
      await phone.getByText('PC bağlı').waitFor();
      await phone.locator('.row img').first().evaluate((img) => img.decode());
      await screenshot(phone, name);
      await phone.close();
    }
  });

  test('PC view', async () => {
    for (const [scheme, name] of [['light', 'pc-view.png'], ['dark', 'pc-view-dark.png']]) {
      const pc = await (await pcContext(browser, { colorScheme: scheme })).newPage();
      await pc.goto(ravo.pcURL);
      await pc.locator('.qr-box svg').waitFor();
      await pc.getByText('Telefon bağlı').waitFor();
      await screenshot(pc, name);
      await pc.close();
    }
  });
});
