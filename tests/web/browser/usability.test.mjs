// The page as people use it: touch sizes, contrast in both schemes, accessibility, long names,
// the keyboard in the preview and the upload sheet, links in texts, and what the phone view
// does not ask for.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  axeViolations,
  cleanUp,
  contrastRatios,
  lanIP,
  launchBrowser,
  pcContext,
  phoneContext,
  sampleImage,
  secondLanIP,
  serveState,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

import { offlinePage } from '../../../web/src/sw/rules.js';

const skip = skipReason();
const longName = `Toplantı_kaydı_${'uzun_bölüm_'.repeat(15)}son_hali_final.mp4`.slice(-180);

describe('usability', { skip: skip || false }, () => {
  let ravo;
  let browser;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    assert.equal(Array.from(longName).length, 180);
    await ravo.offer(longName, 'video/mp4', Buffer.alloc(3000, 1));
    await ravo.offer('manzara.png', 'image/png', sampleImage);
    await ravo.offer('rapor.pdf', 'application/pdf', Buffer.from('%PDF-1.4\n%%EOF\n'));
    await ravo.post('/api/text', { text: 'Bakın: https://ornek.com.tr/yol?a=1&b=<2>. ve javascript:alert(1)', to: 'phone' });
    // Something sent from the phone, so that the folded section is there too.
    const form = new FormData();
    form.append('file', new Blob(['x']), 'telefondan.txt');
    await fetch(`http://${lanIP}:${ravo.port}/api/upload?to=pc&k=${ravo.token}`, { method: 'POST', body: form });
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
  });

  const interactive = 'button, a[href], summary, textarea, select, input:not([type=hidden]), [role=tab], [tabindex="0"]';

  async function smallTargets(page) {
    return page.evaluate((selector) => {
      const small = [];
      for (const el of document.querySelectorAll(selector)) {
        const box = el.getBoundingClientRect();
        if (!el.getClientRects().length || getComputedStyle(el).visibility === 'hidden') continue;
        // Links inside running text need 24 px; every other control 44.
        const inText = el.tagName === 'A' && !el.classList.contains('btn');
        const least = inText ? 24 : 44;
        if (box.width < least || box.height < least) {
          small.push(`${el.tagName.toLowerCase()} "${el.textContent.trim().slice(0, 30)}" ${Math.round(box.width)}×${Math.round(box.height)}`);
        }
      }
      return small;
    }, interactive);
  }

  for (const device of ['iPhone 13', 'Pixel 7', 'Pixel 7 landscape']) {
    test(`${device}: every control is large enough to touch, on both tabs, in the preview and the wizard`, async () => {
      const phone = await (await phoneContext(browser, device)).newPage();
      await phone.goto(ravo.phoneURL());
      await phone.getByText('PC bağlı').waitFor();
      await phone.locator('.fold summary').click();
      assert.deepEqual(await smallTargets(phone), []);
      await phone.getByRole('tab', { name: 'Kurulum' }).click();
      await phone.locator('.sec[open]').first().waitFor();
      await phone.evaluate(() => document.querySelectorAll('details.sec').forEach((d) => (d.open = true)));
      assert.deepEqual(await smallTargets(phone), []);
      await phone.getByRole('tab', { name: /Aktarım/ }).click();
      await phone.locator('.row', { hasText: 'manzara.png' }).locator('.thumb').click();
      await phone.locator('.lightbox').waitFor();
      assert.deepEqual(await smallTargets(phone), []);
      await phone.goto(`http://${secondLanIP}:${ravo.port}/?k=${ravo.token}&p=1`);
      await phone.getByRole('heading', { name: 'Ravo kurulumu' }).waitFor({ timeout: 15000 });
      assert.deepEqual(await smallTargets(phone), []);
      await phone.getByRole('button', { name: /^Şimdilik atla/ }).click();
      await phone.getByRole('heading', { name: /^Son adım/ }).waitFor();
      assert.deepEqual(await smallTargets(phone), []);
      await phone.close();
    });
  }

  test('text, buttons, pills and labels pass the contrast ratios; the offline page and the no-network box follow the scheme', async () => {
    const phoneParts = ['.btn.primary', '.btn.blue', '.btn', '.pill', '.tab', '.tab.on', '.sub', '.big-send b', '.big-send small',
      '.thumb .ext', '.badge', 'h2', '.text a', '.fold summary', 'icon:.pill .dot', 'icon:.badge'];
    const pcParts = ['.btn.primary', '.btn', '.seg', '.seg.on', '.sub', '.mute', '.switch-row span', 'h2', '.brand', '.badge',
      'icon:.status .dot'];
    const failures = [];
    for (const scheme of ['light', 'dark']) {
      const phone = await (await phoneContext(browser, 'iPhone 13', { colorScheme: scheme })).newPage();
      await phone.goto(ravo.phoneURL());
      await phone.getByText('PC bağlı').waitFor();
      const offline = await (await phoneContext(browser, 'Pixel 7', { colorScheme: scheme })).newPage();
      await offline.route('**/api/state?**', (route) => route.abort());
      await offline.goto(ravo.phoneURL());
      await offline.getByText('Çevrimdışı').waitFor();
      const pc = await (await pcContext(browser, { colorScheme: scheme })).newPage();
      await pc.goto(ravo.pcURL);
      await pc.locator('.qr-box svg').waitFor();
      const noNetwork = await (await pcContext(browser, { colorScheme: scheme })).newPage();
      await serveState(noNetwork, (doc) => ({ ...doc, info: { ...doc.info, ips: null } }));
      await noNetwork.goto(ravo.pcURL);
      await noNetwork.getByText('Ağ bağlantısı bulunamadı.').waitFor();
      const noCache = await (await phoneContext(browser, 'iPhone 13', { colorScheme: scheme })).newPage();
      await noCache.setContent(offlinePage);
      // Both follow the scheme: dark behind them in dark mode.
      const backgrounds = [
        await noCache.evaluate(() => getComputedStyle(document.body).backgroundColor),
        await noNetwork.locator('.empty-qr').evaluate((el) => getComputedStyle(el).backgroundColor),
      ];
      const dark = backgrounds.map((c) => c.match(/\d+/g).slice(0, 3).map(Number).every((v) => v < 60));
      assert.deepEqual(dark, [scheme === 'dark', scheme === 'dark'], backgrounds.join(' '));
      const measured = [
        ...(await contrastRatios(noCache, ['h1', 'p', 'button'])),
        ...(await contrastRatios(noNetwork, ['.empty-qr b', '.empty-qr span'])),
        ...(await contrastRatios(phone, phoneParts)),
        ...(await contrastRatios(offline, ['.pill', '.banner b', '.banner p', 'icon:.pill .dot'])),
        ...(await contrastRatios(pc, pcParts)),
      ];
      assert.ok(measured.length > 20);
      assert.ok(measured.filter((m) => m.selector.startsWith('icon:')).length >= 3);
      for (const m of measured) {
        if (m.ratio < (m.large ? 3 : 4.5)) failures.push(`${scheme} ${m.selector} "${m.text}" ${m.ratio}:1`);
      }
      await Promise.all([phone.close(), offline.close(), pc.close(), noNetwork.close(), noCache.close()]);
    }
    assert.deepEqual(failures, []);
  });

  test('axe finds nothing serious on the phone view, its setup tab, the pairing screen, the wizard and the PC view', async () => {
    const found = {};
    for (const scheme of ['light', 'dark']) {
      const phone = await (await phoneContext(browser, 'iPhone 13', { colorScheme: scheme })).newPage();
      await phone.goto(ravo.phoneURL());
      await phone.getByText('PC bağlı').waitFor();
      found[`${scheme} phone`] = await axeViolations(phone);
      await phone.getByRole('tab', { name: 'Kurulum' }).click();
      found[`${scheme} setup tab`] = await axeViolations(phone);
      await phone.goto(`http://${lanIP}:${ravo.port}/?k=wrongwrong23`);
      await phone.getByText('Eşleştirme anahtarı değişmiş.', { exact: false }).waitFor();
      found[`${scheme} pairing screen`] = await axeViolations(phone);
      await phone.close();

      for (const device of ['iPhone 13', 'Pixel 7']) {
        const wizard = await (await phoneContext(browser, device, { colorScheme: scheme })).newPage();
        // The plain-HTTP address with no HTTPS answer: the trust screen, then the home-screen step.
        await wizard.goto(`http://${secondLanIP}:${ravo.port}/?k=${ravo.token}&p=1`);
        await wizard.getByRole('heading', { name: 'Ravo kurulumu' }).waitFor({ timeout: 15000 });
        await wizard.getByRole('button', { name: 'Kontrol et ve devam et' }).click();
        await wizard.getByText('Henüz güvenilmiyor.').waitFor({ timeout: 10000 });
        found[`${scheme} ${device} trust screen`] = await axeViolations(wizard);
        await wizard.getByRole('button', { name: /^Şimdilik atla/ }).click();
        await wizard.getByRole('heading', { name: /^Son adım/ }).waitFor();
        found[`${scheme} ${device} home-screen step`] = await axeViolations(wizard);
        await wizard.close();
      }

      const pc = await (await pcContext(browser, { colorScheme: scheme })).newPage();
      await pc.goto(ravo.pcURL);
      await pc.locator('.qr-box svg').waitFor();
      found[`${scheme} PC view`] = await axeViolations(pc);
      await pc.getByRole('tab', { name: /^Telefon kurulum rehberi/ }).click();
      found[`${scheme} PC guide`] = await axeViolations(pc);
      await pc.close();
    }
    const dirty = Object.fromEntries(Object.entries(found).filter(([, list]) => list.length));
    assert.deepEqual(dirty, {});
  });

  test('a 180-character name keeps its extension in view and shows in full in the tooltip and the preview', async () => {
    const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    await phone.goto(ravo.phoneURL());
    const row = phone.locator('.row', { hasText: 'final.mp4' });
    const shown = await row.locator('.name').evaluate((name) => {
      const head = name.querySelector('.name-head');
      const tail = name.querySelector('.name-tail');
      const box = name.getBoundingClientRect();
      const end = tail.getBoundingClientRect();
      return {
        cut: head.scrollWidth > head.clientWidth,
        tail: tail.textContent,
        inside: end.right <= box.right + 0.5 && end.left >= box.left,
      };
    });
    assert.deepEqual(shown, { cut: true, tail: '_final.mp4', inside: true });
    await row.locator('.thumb').click();
    const title = phone.locator('.lightbox #lbName');
    assert.equal(await title.textContent(), longName);
    const box = await title.boundingBox();
    assert.ok(box.x + box.width <= 390, 'the title wraps inside the screen');
    await phone.close();

    const pc = await (await pcContext(browser)).newPage();
    await pc.goto(ravo.pcURL);
    await pc.getByRole('tab', { name: /^Telefona gönderilenler/ }).click();
    const pcRow = pc.locator('.row', { hasText: 'final.mp4' });
    assert.equal(await pcRow.getAttribute('title'), longName);
    assert.equal(await pcRow.locator('.name-tail').textContent(), '_final.mp4');
    assert.equal(await pcRow.locator('.grip').getAttribute('title'), 'Sürükleyip masaüstüne/klasöre bırakabilirsiniz');
    await pc.close();
  });

  test('the preview and the upload sheet hold the focus, close with Escape and give it back', async () => {
    const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    const thumb = phone.locator('.row', { hasText: 'manzara.png' }).locator('.thumb');
    await thumb.focus();
    await phone.keyboard.press('Enter');
    await phone.locator('.lightbox').waitFor();
    const focusInside = () => phone.evaluate(() => document.querySelector('[role=dialog]')?.contains(document.activeElement) ?? false);
    assert.equal(await focusInside(), true);
    for (let i = 0; i < 4; i++) {
      await phone.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
      assert.equal(await focusInside(), true, `after Tab ${i + 1}`);
    }
    await phone.keyboard.press('Escape');
    await phone.locator('.lightbox').waitFor({ state: 'detached' });
    assert.equal(await thumb.evaluate((el) => el === document.activeElement), true);

    // An upload held by the network keeps the sheet open; Escape there means "İptal".
    await phone.route('**/api/upload?**', () => {});
    const pick = phone.getByRole('button', { name: /Fotoğraf, video, dosya gönder/ });
    await pick.focus();
    await phone.locator('#phoneFiles').setInputFiles({ name: 'bekleyen.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await phone.locator('.sheet').waitFor();
    assert.equal(await focusInside(), true);
    await phone.keyboard.press('Tab');
    await phone.keyboard.press('Tab');
    assert.equal(await focusInside(), true);
    await phone.keyboard.press('Escape');
    await waitForToast(phone, 'İptal edildi');
    assert.equal(await phone.locator('.sheet').count(), 0);
    assert.equal(await pick.evaluate((el) => el === document.activeElement), true);
    await phone.close();
  });

  test('links in texts open in a new tab, and only web addresses become links', async () => {
    const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await phone.goto(ravo.phoneURL());
    const text = phone.locator('.row .text', { hasText: 'Bakın:' });
    await text.waitFor();
    const links = await text.locator('a').evaluateAll((list) =>
      list.map((a) => ({ href: a.getAttribute('href'), target: a.target, rel: a.rel, text: a.textContent })));
    assert.deepEqual(links, [
      { href: 'https://ornek.com.tr/yol?a=1&b=', target: '_blank', rel: 'noopener noreferrer', text: 'https://ornek.com.tr/yol?a=1&b=' },
    ]);
    assert.equal(await text.textContent(), 'Bakın: https://ornek.com.tr/yol?a=1&b=<2>. ve javascript:alert(1)');
    assert.equal(await text.locator('script, b').count(), 0);
    await phone.close();
  });

  test('a PDF opens in a tab of its own on iPhone and downloads on Android', async () => {
    const iphone = await phoneContext(browser, 'iPhone 13');
    const page = await iphone.newPage();
    await page.goto(ravo.phoneURL());
    const [tab] = await Promise.all([
      iphone.waitForEvent('page'),
      page.locator('.row', { hasText: 'rapor.pdf' }).locator('.thumb').click(),
    ]);
    await tab.waitForURL(/\/f\/\w+\/rapor\.pdf\?k=/);
    assert.equal(await page.locator('.lightbox').count(), 0);
    await iphone.close();

    const android = await phoneContext(browser, 'Pixel 7', { acceptDownloads: true });
    const phone = await android.newPage();
    await phone.goto(ravo.phoneURL());
    const [download] = await Promise.all([
      phone.waitForEvent('download'),
      phone.locator('.row', { hasText: 'rapor.pdf' }).locator('.thumb').click(),
    ]);
    assert.equal(download.suggestedFilename(), 'rapor.pdf');
    await android.close();
  });

  test('the phone view never loads the QR library, and the pairing screen asks nothing without a key', async () => {
    const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    const asked = [];
    phone.on('request', (req) => asked.push(new URL(req.url()).pathname));
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    await phone.getByRole('tab', { name: 'Kurulum' }).click();
    assert.ok(!asked.includes('/qr.js'), asked.join(' '));

    const fresh = await (await phoneContext(browser, 'Pixel 7')).newPage();
    const freshAsked = [];
    fresh.on('request', (req) => freshAsked.push(new URL(req.url()).pathname));
    await fresh.goto(`http://${lanIP}:${ravo.port}/`);
    await fresh.getByRole('heading', { name: "Ravo'ya bağlanın" }).waitFor();
    await fresh.evaluate(() => window.dispatchEvent(new Event('focus')));
    await fresh.waitForTimeout(1500);
    assert.ok(!freshAsked.includes('/api/state'), freshAsked.join(' '));
    assert.ok(!freshAsked.includes('/qr.js'));
    await Promise.all([phone.close(), fresh.close()]);
  });

  test('tab badges sit beside their symbol and stop at 99+', async () => {
    const phone = await (await phoneContext(browser, 'iPhone 13')).newPage();
    await serveState(phone, (doc) => {
      const many = Array.from({ length: 120 }, (_, i) => ({
        id: `t${i}`, kind: 'text', dir: 'out', text: `metin ${i}`, time: doc.now, seen: false, src: 'pc',
      }));
      return { ...doc, items: [...many, ...doc.items] };
    });
    await phone.goto(ravo.phoneURL());
    const badge = phone.locator('.tab .badge');
    await badge.waitFor();
    assert.equal(await badge.textContent(), '99+');
    const [glyph, mark] = await Promise.all([phone.locator('.tab-glyph').first().boundingBox(), badge.boundingBox()]);
    assert.ok(mark.x >= glyph.x + glyph.width, `badge at ${mark.x}, symbol ends at ${glyph.x + glyph.width}`);
    assert.equal(await phone.locator('.list-head .badge').textContent(), '99+');
    await phone.close();
  });

  test('Android home-screen step names the button only while Chrome offers it', async () => {
    const phone = await (await phoneContext(browser, 'Pixel 7')).newPage();
    await phone.goto(`http://${lanIP}:${ravo.port}/?k=${ravo.token}&p=2`);
    await phone.getByRole('heading', { name: "Son adım: Ravo'yu yükle" }).waitFor();
    assert.equal(await phone.getByText('Yukarıdaki düğmeye basıp').isVisible(), false);
    assert.equal(await phone.getByText('menüsünü açıp', { exact: false }).isVisible(), true);
    await phone.evaluate(() => {
      const event = new Event('beforeinstallprompt', { cancelable: true });
      event.prompt = () => {};
      event.userChoice = Promise.resolve({ outcome: 'dismissed' });
      window.dispatchEvent(event);
    });
    assert.equal(await phone.getByRole('button', { name: "📲 Ravo'yu telefona yükle" }).isVisible(), true);
    assert.equal(await phone.getByText('Yukarıdaki düğmeye basıp').isVisible(), true);
    assert.equal(await phone.getByText('menüsünü açıp', { exact: false }).isVisible(), false);
    await phone.close();
  });
});
