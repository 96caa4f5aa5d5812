// The PC view's connection indicator, its pairing box and its tabs, the features of the
// desktop it runs on, and the page arriving compressed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cleanUp,
  launchBrowser,
  pcContext,
  phoneContext,
  serveState,
  skipReason,
  startRavo,
} from './harness.mjs';

const skip = skipReason();

describe('PC status and layout', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    await ravo.post('/api/text', { text: 'listede duran metin', to: 'phone' });
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  test('the indicator follows a phone that only polls, and greys when the program stops', async () => {
    const pc = await (await pcContext(browser)).newPage();
    await pc.goto(ravo.pcURL);
    const status = pc.locator('#pcStatus');
    await status.getByText('Telefon bekleniyor').waitFor();
    await pc.locator('#pcText').fill('yazılmakta olan metin');
    await pc.getByRole('tab', { name: /^Telefona gönderilenler/ }).click();
    await pc.evaluate(() => (document.querySelector('.list .row').__mark = true));

    const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    // The phone's requests change no version: the PC learns of them when its waiting request
    // ends, at most 20 s later.
    await status.getByText('Telefon bağlı').waitFor({ timeout: 25000 });
    assert.equal(await status.locator('.dot.ok').count(), 1);
    assert.equal(await pc.locator('#pcText').inputValue(), 'yazılmakta olan metin');
    assert.equal(await pc.evaluate(() => document.querySelector('.list .row').__mark), true);
    await phone.close();

    await ravo.stop();
    await status.getByText('Bağlantı yok').waitFor({ timeout: 15000 });
    assert.equal(await status.locator('.dot.ok').count(), 0);
    assert.equal(await pc.locator('.qr-box.dim').count(), 1);
    await pc.getByText("Ravo arka planda çalışmıyor. Masaüstündeki Ravo'yu yeniden açın.").waitFor();
    await ravo.start();
    await status.getByText(/Telefon (bağlı|bekleniyor)/).waitFor({ timeout: 15000 });
    assert.equal(await pc.locator('.qr-box.dim').count(), 0);
    await pc.close();
  });

  test('the QR code sits unsqueezed and centred in a 220 × 220 white box, at 6-pixel modules', async () => {
    const pc = await (await pcContext(browser)).newPage();
    await pc.goto(ravo.pcURL);
    const svg = pc.locator('.qr-box svg');
    await svg.waitFor();
    const box = await pc.locator('.qr-box').boundingBox();
    const code = await svg.boundingBox();
    assert.deepEqual([box.width, box.height], [220, 220]);
    assert.equal(code.width, code.height);
    assert.equal((code.width - 4) % 6, 0, `drawn ${code.width} px wide`);
    assert.ok(Math.abs(code.x - box.x - (box.width - code.width) / 2) <= 0.5);
    assert.ok(Math.abs(code.y - box.y - (box.height - code.height) / 2) <= 0.5);
    assert.equal(await pc.locator('.qr-box').evaluate((el) => getComputedStyle(el).backgroundColor), 'rgb(255, 255, 255)');
    await pc.close();
  });

  test('the tabs stay on one line from the widest window down to a narrow one', async () => {
    const pc = await (await pcContext(browser)).newPage();
    await pc.goto(ravo.pcURL);
    for (const width of [1280, 1100, 950, 901, 900, 700, 520]) {
      await pc.setViewportSize({ width, height: 860 });
      const layout = await pc.evaluate(() => {
        const segs = document.querySelector('.segs');
        const tops = [...segs.querySelectorAll('.seg')].map((s) => s.getBoundingClientRect().top);
        return { rows: new Set(tops).size, overflow: segs.scrollWidth - segs.clientWidth };
      });
      assert.deepEqual(layout, { rows: 1, overflow: 0 }, `at ${width} px`);
    }
    // One tab in the Tab order; arrow keys move between them.
    const selected = () => pc.locator('[role=tab][aria-selected=true]').getAttribute('id');
    await pc.locator('[role=tab][aria-selected=true]').focus();
    await pc.keyboard.press('ArrowRight');
    assert.equal(await selected(), 'pcTab-out');
    await pc.keyboard.press('End');
    assert.equal(await selected(), 'pcTab-guide');
    await pc.keyboard.press('ArrowRight');
    assert.equal(await selected(), 'pcTab-in');
    assert.equal(await pc.evaluate(() => document.activeElement.id), 'pcTab-in');
    assert.equal(await pc.locator('[role=tab][tabindex="0"]').count(), 1);
    await pc.close();
  });

  test('switches, banners and the drop hint follow the desktop features', async () => {
    const cases = [
      {
        desktop: null, // an older server: every feature
        switches: 4,
        autostart: 'Windows açılınca otomatik başlat',
        hint: 'Gezgin\'deki Gönder menüsünde "iPhone\'a Gönder" de vardır.',
        firewall: true,
      },
      {
        desktop: { caps: { tray: true, clipWatch: false, autostart: true, firewall: false, sendTo: true }, platform: 'linux', sendToApp: 'Nautilus' },
        switches: 3,
        autostart: 'Oturum açılınca otomatik başlat',
        hint: 'Nautilus dosya yöneticisinin sağ tık menüsünde "iPhone\'a Gönder" de vardır.',
        firewall: false,
      },
      {
        desktop: { caps: { tray: false, clipWatch: false, autostart: false, firewall: false, sendTo: false }, platform: 'linux', sendToApp: '' },
        switches: 1,
        autostart: null,
        hint: null,
        firewall: false,
      },
    ];
    for (const c of cases) {
      const pc = await (await pcContext(browser)).newPage();
      await serveState(pc, (doc) => {
        doc.info.firewall = false;
        if (c.desktop) Object.assign(doc.settings, c.desktop);
        else ['caps', 'platform', 'sendToApp'].forEach((key) => delete doc.settings[key]);
        return doc;
      });
      await pc.goto(ravo.pcURL);
      await pc.locator('.qr-box svg').waitFor();
      const label = JSON.stringify(c.desktop);
      assert.equal(await pc.locator('.switch-row').count(), c.switches, label);
      assert.equal(await pc.locator('[data-setting="autostart"]').count(), c.autostart ? 1 : 0, label);
      if (c.autostart) await pc.getByText(c.autostart).waitFor();
      const hint = await pc.locator('#dropZone p').textContent();
      assert.equal(hint.includes('iPhone\'a Gönder'), Boolean(c.hint), label);
      if (c.hint) assert.ok(hint.replace(/\s+/g, ' ').includes(c.hint), hint);
      assert.equal(await pc.getByText('Güvenlik duvarı izni verilmedi').count(), c.firewall ? 1 : 0, label);
      await pc.close();
    }
  });

  test('the page, the worker and the QR library arrive compressed', async () => {
    const pc = await (await pcContext(browser)).newPage();
    const codings = {};
    pc.on('response', async (res) => {
      const path = new URL(res.url()).pathname;
      codings[path] = (await res.allHeaders())['content-encoding'];
    });
    await pc.goto(ravo.pcURL);
    await pc.locator('.qr-box svg').waitFor();
    assert.match(codings['/'] ?? '', /^(br|gzip)$/);
    assert.match(codings['/qr.js'] ?? '', /^(br|gzip)$/);
    for (const [path, file] of [['/sw.js', 'sw.js'], ['/', 'index.html']]) {
      const res = await fetch(`http://127.0.0.1:${ravo.port}${path}`, { headers: { 'Accept-Encoding': 'br' } });
      assert.equal(res.headers.get('content-encoding'), 'br', file);
      assert.equal(res.headers.get('vary'), 'Accept-Encoding', file);
      assert.match(res.headers.get('etag'), /^"[0-9a-f]+-br"$/, file);
    }
    await pc.close();
  });
});
