// Folders sent whole: dropped on the PC view they reach the phone with their paths, a second
// drop of the same folder gets a top folder of its own, and a folder picked on the phone
// lands on the PC in the same shape.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  cleanUp,
  dropPaths,
  launchBrowser,
  MiB,
  pcContext,
  phoneContext,
  sampleImage,
  sha256,
  skipReason,
  startRavo,
  waitForToast,
  watchMessages,
} from './harness.mjs';

const skip = skipReason();

// Writes { "relative/path": bytes } under `root`.
function writeTree(root, tree) {
  for (const [path, bytes] of Object.entries(tree)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), bytes);
  }
}

async function waitForItems(ravo, count) {
  for (let i = 0; i < 300; i++) {
    const { items } = await ravo.state();
    if (items.length >= count) return items;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`fewer than ${count} items arrived`);
}

describe('folders', { skip: skip || false }, () => {
  let ravo;
  let browser;
  let files;
  // A large file goes up through the resumable route; more than a hundred files in one folder
  // make the browser hand out the folder in several batches.
  const holiday = {
    'Tatil/not.txt': Buffer.from('deniz, kum'),
    'Tatil/gün 1/IMG_0001.png': sampleImage,
    'Tatil/gün 1/video.mp4': randomBytes(9 * MiB),
  };
  const notes = Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`Notlar/${String(i).padStart(3, '0')}.txt`, Buffer.from(`not ${i}`)]));

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    files = mkdtempSync(join(tmpdir(), 'ravo-folders-'));
    writeTree(files, { ...holiday, ...notes, 'tek.txt': Buffer.from('tek başına') });
  });

  after(async () => {
    await browser?.close();
    await cleanUp(ravo);
    rmSync(files, { recursive: true, force: true });
  });

  test('folders dropped on the PC view reach the phone with their paths, a second drop apart', async () => {
    const pc = await (await pcContext(browser)).newPage();
    const messages = await watchMessages(pc);
    await pc.goto(ravo.pcURL);
    await pc.locator('#dropZone').waitFor();
    await dropPaths(pc, '#dropZone', [join(files, 'Tatil'), join(files, 'Notlar'), join(files, 'tek.txt')]);
    await waitForToast(pc, '✓ 124 dosya gönderildi', 60000);
    await dropPaths(pc, '#dropZone', [join(files, 'Tatil')]);
    const items = await waitForItems(ravo, 127);
    assert.deepEqual(messages.alerts, []);

    const expected = [
      ...Object.keys({ ...holiday, ...notes }),
      'tek.txt',
      ...Object.keys(holiday).map((path) => path.replace(/^Tatil\//, 'Tatil (2)/')),
    ];
    assert.deepEqual(items.map((it) => it.name).sort(), expected.sort());
    for (const item of items) {
      const folder = item.name.includes('/') ? item.name.slice(0, item.name.lastIndexOf('/')) : undefined;
      assert.equal(item.rel, folder, item.name);
      const original = { ...holiday, ...notes }[item.name.replace(/^Tatil \(2\)\//, 'Tatil/')] ?? Buffer.from('tek başına');
      assert.equal(item.sha256, sha256(original), item.name);
      assert.ok(readFileSync(join(ravo.saveDir, 'Giden', ...item.name.split('/'))).equals(original), item.name);
    }
    await pc.context().close();

    // The phone lists each file under its folder and saves it under its own name.
    const phone = await (await phoneContext(browser, 'Pixel 7', { serviceWorkers: 'block', acceptDownloads: true })).newPage();
    await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    const row = phone.locator('.row', { has: phone.locator('.name[title="Tatil (2)/gün 1/video.mp4"]') });
    assert.equal(await row.locator('.name-dir').textContent(), 'Tatil (2)/gün 1/');
    const note = phone.locator('.row', { has: phone.locator('.name[title="Tatil/not.txt"]') });
    const [download] = await Promise.all([phone.waitForEvent('download'), note.getByRole('button', { name: 'Kaydet' }).click()]);
    assert.equal(download.suggestedFilename(), 'not.txt');
    await phone.context().close();
  });

  test('a folder picked on the phone lands on the PC in its folders, each file verified', async () => {
    const context = await phoneContext(browser, 'Pixel 7', { serviceWorkers: 'block' });
    const phone = await context.newPage();
    const messages = await watchMessages(phone);
    await phone.goto(ravo.phoneURL());
    await phone.getByText('PC bağlı').waitFor();
    await phone.getByRole('button', { name: 'Klasör gönder' }).waitFor();
    const before = (await ravo.state()).items.length;
    await phone.locator('#phoneFolder').setInputFiles(join(files, 'Tatil'));
    await waitForToast(phone, '✓ 3 dosya gönderildi', 30000);
    assert.deepEqual(messages.alerts, []);

    const arrived = (await waitForItems(ravo, before + 3)).filter((it) => it.dir === 'in');
    assert.deepEqual(arrived.map((it) => it.name).sort(), Object.keys(holiday).sort());
    for (const [path, bytes] of Object.entries(holiday)) {
      assert.ok(readFileSync(join(ravo.saveDir, 'Gelenler', ...path.split('/'))).equals(bytes), path);
    }
    await phone.locator('summary', { hasText: "PC'ye gönderdiklerim" }).click();
    for (const path of Object.keys(holiday)) {
      const row = phone.locator('.row', { has: phone.locator(`.name[title="${path}"]`) });
      await row.locator('.verified', { hasText: '✓ doğrulandı' }).waitFor();
    }
    await context.close();
  });
});
