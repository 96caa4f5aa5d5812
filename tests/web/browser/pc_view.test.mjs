// The PC view: pairing QR code and address chooser, drop and paste to the phone, pairing reset.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  cleanUp,
  launchBrowser,
  pcContext,
  phoneContext,
  readQR,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

describe('PC view', { skip: skip || false }, () => {
  let ravo;
  let browser;
  let pc;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    pc = await (await pcContext(browser)).newPage();
    await watchMessages(pc);
    await pc.goto(ravo.pcURL);
    await pc.locator('.qr-box svg').waitFor();
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('the settings card names the version that ravo --version prints', async () => {
    const version = spawnSync(process.env.RAVO_BIN, ['--version'], { encoding: 'utf8' }).stdout.trim();
    assert.match(version, /^Ravo \d+\.\d+\.\d+$/);
    assert.equal((await pc.locator('.card .version').textContent()).trim(), version);
  });

  test('the QR code holds the pairing address and follows the chosen network', async () => {
    const { ips, port } = (await ravo.state()).info;
    assert.equal(ips.length, 2, JSON.stringify(ips));
    assert.equal(await readQR(pc), `http://${ips[0].ip}:${port}/?k=${ravo.token}&p=1`);
    const chooser = pc.getByLabel('Okunmuyorsa başka ağ:');
    assert.deepEqual(await chooser.locator('option').allTextContents(), ips.map((e) => `${e.ip} (${e.name})`));
    await chooser.selectOption('1');
    await pc.waitForFunction((ip) => document.querySelector('.qr-box').dataset.qr.includes(ip), ips[1].ip);
    assert.equal(await readQR(pc), `http://${ips[1].ip}:${port}/?k=${ravo.token}&p=1`);
  });

  test('dropped files and pasted text go to the phone; text pasted into the box stays there', async () => {
    const highlighted = await pc.evaluate(() => {
      const zone = document.getElementById('dropZone');
      const data = new DataTransfer();
      data.items.add(new File(['bırakılan içerik'], 'bırakılan.txt', { type: 'text/plain' }));
      zone.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: data }));
      const over = zone.classList.contains('over');
      zone.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      return over && !zone.classList.contains('over');
    });
    assert.equal(highlighted, true);
    await waitForToast(pc, '✓ Gönderildi');

    const paste = (target, text) =>
      pc.evaluate(([selector, value]) => {
        const data = new DataTransfer();
        data.setData('text/plain', value);
        const el = selector ? document.querySelector(selector) : document.body;
        if (selector) el.focus();
        else document.activeElement?.blur();
        el.dispatchEvent(new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: data }));
      }, [target, text]);
    await paste('#pcText', 'kutuya yapıştırılan');
    await paste(null, 'sayfaya yapıştırılan');
    await waitForToast(pc, '✓ Metin telefona gönderildi');

    const out = (await ravo.state()).items.filter((it) => it.dir === 'out');
    assert.ok(out.some((it) => it.kind === 'file' && it.name === 'bırakılan.txt'));
    assert.ok(out.some((it) => it.kind === 'text' && it.text === 'sayfaya yapıştırılan'));
    assert.ok(!out.some((it) => it.text === 'kutuya yapıştırılan'));
  });

  test("dragging one of the page's own rows neither highlights nor uploads", async () => {
    await pc.getByRole('tab', { name: /^Telefona gönderilenler/ }).click();
    const before = (await ravo.state()).items.length;
    const result = await pc.evaluate(() => {
      const row = document.querySelector('[data-drag]');
      const zone = document.getElementById('dropZone');
      const data = new DataTransfer();
      row.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: data }));
      zone.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: data }));
      const over = zone.classList.contains('over');
      zone.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      row.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: data }));
      return { over, url: data.getData('DownloadURL') };
    });
    assert.equal(result.over, false);
    assert.match(result.url, new RegExp(`^[^:]+:bırakılan\\.txt:http://127\\.0\\.0\\.1:${ravo.port}/f/\\w+/`));
    assert.match(result.url, new RegExp(`\\?dl=1&k=${ravo.token}$`));
    assert.equal((await ravo.state()).items.length, before);
  });

  test('resetting the pairing gives a new key to the QR code and sends the phone to its pairing screen', async () => {
    const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();

    await pc.getByRole('button', { name: 'Eşleştirmeyi sıfırla' }).click();
    await pc.waitForURL((url) => url.searchParams.get('k') !== ravo.token);
    const newKey = new URL(pc.url()).searchParams.get('k');
    assert.match(newKey, /^[a-hjkmnp-z2-9]{12}$/);
    assert.equal(new URL(pc.url()).searchParams.get('pc'), '1');
    await pc.locator('.qr-box svg').waitFor();
    assert.match(await readQR(pc), new RegExp(`/\\?k=${newKey}&p=1$`));

    await phone.getByText('Eşleştirme anahtarı değişmiş. QR kodu yeniden okutun.').waitFor({ timeout: 30000 });
    await phone.getByRole('heading', { name: "Ravo'ya bağlanın" }).waitFor();
    ravo.token = newKey;
  });
});
