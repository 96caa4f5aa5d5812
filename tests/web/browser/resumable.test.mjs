// Transfers that survive a broken connection: large uploads through the resumable route that
// continue after the program restarts or the page reloads, each checked against the PC's
// SHA-256, and a download to the phone that continues after a cut.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  cleanUp,
  dropPaths,
  launchBrowser,
  MiB,
  pcContext,
  phoneContext,
  sha256,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

async function slowUploads(page, bytesPerSecond) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: bytesPerSecond,
  });
}

// The sheet's lines as they change, kept across the sheet's removal.
async function recordSheet(page) {
  await page.evaluate(() => {
    window.__rates = [];
    new MutationObserver(() => {
      const line = document.querySelector('.sheet [data-rate]')?.textContent;
      if (line && window.__rates.at(-1) !== line) window.__rates.push(line);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

// The server's offset of the upload the page remembers, or -1 while there is none.
async function serverOffset(page, ravo) {
  const stored = await page.evaluate(() => localStorage.getItem('tusUploads'));
  const entry = Object.values(JSON.parse(stored || '{}'))[0];
  if (!entry?.upload?.uploadUrl) return -1;
  const res = await fetch(new URL(entry.upload.uploadUrl, `http://127.0.0.1:${ravo.port}`), {
    method: 'HEAD',
    headers: { 'Tus-Resumable': '1.0.0', 'X-Ravo-Key': ravo.token },
  }).catch(() => null);
  return res?.ok ? Number(res.headers.get('Upload-Offset')) : -1;
}

async function waitForOffset(page, ravo, atLeast) {
  for (let i = 0; i < 600; i++) {
    const offset = await serverOffset(page, ravo);
    if (offset >= atLeast) return offset;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the server never held ${atLeast} bytes`);
}

function receivedFile(ravo, name) {
  const folder = join(ravo.saveDir, 'Gelenler');
  const found = readdirSync(folder).find((f) => f === name);
  return found ? readFileSync(join(folder, found)) : null;
}

describe('resumable transfers', { skip: skip || false }, () => {
  let ravo;
  let browser;
  let files;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    files = mkdtempSync(join(tmpdir(), 'ravo-resumable-'));
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
    rmSync(files, { recursive: true, force: true });
  });

  test('an upload cut by a restart of the program waits, continues on its own and is verified', async () => {
    const bytes = randomBytes(40 * MiB);
    const path = join(files, 'tatil videosu.mp4');
    writeFileSync(path, bytes);
    const phone = await (await phoneContext(browser, 'iPhone 13', { serviceWorkers: 'block' })).newPage();
    const messages = await watchMessages(phone);
    await phone.goto(`http://127.0.0.1:${ravo.port}/?k=${ravo.token}`);
    await phone.getByText('PC bağlı').waitFor();
    await recordSheet(phone);
    await slowUploads(phone, 6 * MiB);
    const patches = [];
    phone.on('request', (req) => {
      if (req.method() === 'PATCH') patches.push(req.headers()['upload-checksum'] || '');
    });
    await phone.locator('#phoneFiles').setInputFiles(path);

    await waitForOffset(phone, ravo, 16 * MiB);
    await ravo.stop();
    await phone.locator('.sheet [data-rate]', { hasText: 'Bağlantı bekleniyor…' }).waitFor();
    await ravo.start();
    await waitForToast(phone, '✓ Gönderildi', 60000);

    assert.deepEqual(messages.alerts, []);
    assert.ok(patches.length >= 3 && patches.every((c) => /^sha256 [A-Za-z0-9+/]+=*$/.test(c)), patches.join('\n'));
    // Percent, speed and time left while it ran.
    const rates = await phone.evaluate(() => window.__rates);
    assert.ok(rates.some((line) => /^%\d+\.\d · [\d.]+ MB\/sn · \d+ sn kaldı$/.test(line)), rates.join('\n'));

    const item = (await ravo.state()).items.find((it) => it.name === 'tatil videosu.mp4');
    assert.equal(item.sha256, sha256(bytes));
    assert.ok(receivedFile(ravo, 'tatil videosu.mp4').equals(bytes));
    await phone.locator('summary', { hasText: "PC'ye gönderdiklerim" }).click();
    await phone.locator('.row', { hasText: 'tatil videosu.mp4' }).locator('.verified', { hasText: '✓ doğrulandı' }).waitFor();
    assert.equal(await phone.evaluate(() => localStorage.getItem('tusUploads')), '{}');
    await phone.context().close();

    // The PC view shows the digest short, in full on hover.
    const pc = await (await pcContext(browser)).newPage();
    await pc.goto(ravo.pcURL);
    const digest = pc.locator('.row', { hasText: 'tatil videosu.mp4' }).locator('.digest');
    assert.equal(await digest.textContent(), `SHA-256 ${item.sha256.slice(0, 12)}…`);
    assert.equal(await digest.getAttribute('title'), `SHA-256: ${item.sha256}`);
    await pc.context().close();
  });

  test('on a slow link the chunks that follow a slow one are smaller', async () => {
    const bytes = randomBytes(25 * MiB);
    const path = join(files, 'yavaş ağ.mov');
    writeFileSync(path, bytes);
    const context = await phoneContext(browser, 'Pixel 7', { serviceWorkers: 'block' });
    const phone = await context.newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    // 16 MiB take 6.4 s at this speed, longer than a chunk should.
    await slowUploads(phone, 2.5 * MiB);
    const offsets = [];
    phone.on('request', (req) => {
      if (req.method() === 'PATCH') offsets.push(Number(req.headers()['upload-offset']) / MiB);
    });
    await phone.locator('#phoneFiles').setInputFiles(path);
    await waitForToast(phone, '✓ Gönderildi', 60000);
    assert.deepEqual(offsets, [0, 16, 24]);
    assert.ok(receivedFile(ravo, 'yavaş ağ.mov').equals(bytes));
    await context.close();
  });

  test('a large file dropped on the PC view goes to the phone through the resumable route', async () => {
    const bytes = randomBytes(9 * MiB);
    const path = join(files, 'sunum kaydı.mp4');
    writeFileSync(path, bytes);
    const pc = await (await pcContext(browser)).newPage();
    const messages = await watchMessages(pc);
    await pc.goto(ravo.pcURL);
    await pc.locator('#dropZone').waitFor();
    const requests = [];
    pc.on('request', (req) => {
      if (req.url().includes('/api/tus/') || req.url().includes('/api/upload')) requests.push(`${req.method()} ${new URL(req.url()).pathname}`);
    });
    await dropPaths(pc, '#dropZone', [path]);
    await waitForToast(pc, '✓ Gönderildi', 30000);

    assert.deepEqual(messages.alerts, []);
    assert.equal(requests[0], 'POST /api/tus/');
    assert.ok(requests.slice(1).every((r) => /^PATCH \/api\/tus\/\w+$/.test(r)) && requests.length > 1, requests.join('\n'));
    assert.ok(readFileSync(join(ravo.saveDir, 'Giden', 'sunum kaydı.mp4')).equals(bytes));
    const item = (await ravo.state()).items.find((it) => it.name === 'sunum kaydı.mp4');
    assert.equal(item.dir, 'out');
    assert.equal(item.sha256, sha256(bytes));
    await pc.context().close();
  });

  test('after a reload the same file chosen again continues at the server\'s offset', async () => {
    const bytes = randomBytes(36 * MiB);
    const path = join(files, 'uzun kayıt.mov');
    writeFileSync(path, bytes);
    const context = await phoneContext(browser, 'Pixel 7', { serviceWorkers: 'block' });
    const phone = await context.newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    await slowUploads(phone, 6 * MiB);
    await phone.locator('#phoneFiles').setInputFiles(path);
    const offset = await waitForOffset(phone, ravo, 16 * MiB);

    await phone.reload();
    await phone.getByText('PC bağlı').waitFor();
    const requests = [];
    phone.on('request', (req) => {
      if (req.url().includes('/api/tus/')) requests.push(`${req.method()} ${req.headers()['upload-offset'] ?? ''}`);
    });
    await phone.locator('#phoneFiles').setInputFiles(path);
    await waitForToast(phone, '✓ Gönderildi', 60000);

    assert.ok(!requests.some((r) => r.startsWith('POST')), requests.join('\n'));
    const firstPatch = Number(requests.find((r) => r.startsWith('PATCH')).split(' ')[1]);
    assert.ok(firstPatch >= offset, `${firstPatch} < ${offset}`);
    assert.ok(receivedFile(ravo, 'uzun kayıt.mov').equals(bytes));
    // The digest covers the bytes sent before the reload too.
    await phone.locator('summary', { hasText: "PC'ye gönderdiklerim" }).click();
    await phone.locator('.row', { hasText: 'uzun kayıt.mov' }).locator('.verified').waitFor();
    await context.close();
  });

  test('a file the PC refuses stays in the sheet with "Tekrar dene" and goes on the second try', async () => {
    const context = await phoneContext(browser, 'Pixel 7', { serviceWorkers: 'block' });
    const phone = await context.newPage();
    const messages = await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    let refused = 0;
    await phone.route('**/api/upload?**', (route) => {
      if (refused++ > 0) return route.continue();
      return route.fulfill({ status: 507, contentType: 'text/plain', body: 'disk dolu\n' });
    });
    await phone.locator('#phoneFiles').setInputFiles({ name: 'not.txt', mimeType: 'text/plain', buffer: Buffer.from('ikinci deneme') });
    await phone.locator('.sheet [data-rate]', { hasText: 'Gönderilemedi: disk dolu' }).waitFor();
    await phone.getByRole('button', { name: 'Tekrar dene' }).click();
    await waitForToast(phone, '✓ Gönderildi');
    assert.deepEqual(messages.alerts, []);
    assert.equal(receivedFile(ravo, 'not.txt').toString(), 'ikinci deneme');
    await phone.locator('summary', { hasText: "PC'ye gönderdiklerim" }).click();
    await phone.locator('.row', { hasText: 'not.txt' }).locator('.verified').waitFor();
    await context.close();
  });

  test('a download to the phone cut once continues with a Range request and arrives whole', async () => {
    const bytes = randomBytes(3 * MiB);
    await ravo.offer('arsiv.zip', 'application/zip', bytes);
    const context = await phoneContext(browser, 'iPhone 13', { serviceWorkers: 'block' });
    const phone = await context.newPage();
    await phone.addInitScript(() => {
      window.__shared = null;
      Object.defineProperty(navigator, 'canShare', { value: (data) => Array.isArray(data?.files) });
      Object.defineProperty(navigator, 'share', {
        value: async ({ files }) => {
          const digest = await crypto.subtle.digest('SHA-256', await files[0].arrayBuffer());
          window.__shared = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
        },
      });
    });
    await watchMessages(phone);
    const seen = [];
    await phone.route('**/f/**', async (route) => {
      const headers = route.request().headers();
      seen.push(headers.range ? `${headers.range} ${headers['if-range'] ?? ''}` : 'whole');
      if (seen.length > 1) return route.continue();
      // The first answer stops after a third of the file although it announced all of it.
      const res = await route.fetch();
      const body = await res.body();
      await route.fulfill({ status: 200, headers: res.headers(), body: body.subarray(0, MiB) });
    });
    await phone.goto(`http://127.0.0.1:${ravo.port}/?k=${ravo.token}`);
    await phone.locator('.row', { hasText: 'arsiv.zip' }).getByRole('button', { name: 'Kaydet' }).click();
    await phone.waitForFunction(() => window.__shared !== null, null, { timeout: 20000 });
    assert.equal(await phone.evaluate(() => window.__shared), sha256(bytes));
    assert.equal(seen[0], 'whole');
    assert.match(seen[1], /^bytes=1048576- \w{3}, \d\d \w{3} \d{4} [\d:]{8} GMT$/);
    await context.close();
  });

  test('the background copy of a small file continues after a cut and keeps the whole file', async () => {
    const bytes = randomBytes(3 * MiB);
    const context = await phoneContext(browser, 'iPhone 13');
    const seen = [];
    // The context's routes see the service worker's requests too.
    await context.route(/\/f\/\w+\/sunum\.pdf/, async (route) => {
      const headers = route.request().headers();
      seen.push(headers.range ? `${headers.range} ${headers['if-range'] ?? ''}` : 'whole');
      if (seen.length > 1) return route.continue();
      const res = await route.fetch();
      await route.fulfill({ status: 200, headers: res.headers(), body: (await res.body()).subarray(0, MiB) });
    });
    const phone = await context.newPage();
    await watchMessages(phone);
    await phone.goto(`http://127.0.0.1:${ravo.port}/?k=${ravo.token}`);
    // Small files offered while the worker controls the page are copied in the background.
    await phone.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 10000 });
    await ravo.offer('sunum.pdf', 'application/pdf', bytes);
    const cachedDigests = () => phone.evaluate(async () => {
      const cache = await caches.open('ravo-files');
      const hex = (digest) => [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
      const bodies = await Promise.all((await cache.keys()).map(async (req) => (await cache.match(req)).arrayBuffer()));
      return Promise.all(bodies.map(async (body) => hex(await crypto.subtle.digest('SHA-256', body))));
    });
    for (let i = 0; i < 100 && !(await cachedDigests()).includes(sha256(bytes)); i++) await new Promise((r) => setTimeout(r, 200));
    assert.ok((await cachedDigests()).includes(sha256(bytes)));
    assert.equal(seen[0], 'whole');
    assert.match(seen[1], /^bytes=1048576- \w{3}, \d\d \w{3} \d{4} [\d:]{8} GMT$/);
    await phone.locator('.row', { hasText: 'sunum.pdf' }).getByText('📱 telefonda', { exact: false }).waitFor();
    await context.close();
  });
});
