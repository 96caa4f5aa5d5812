import { test } from 'node:test';
import assert from 'node:assert/strict';
import { badgeText, nameParts } from '../../../web/src/core/format.js';
import { linkified } from '../../../web/src/core/linkify.js';
import { nameMarkup } from '../../../web/src/core/name_markup.js';
import { capabilities, sendToHint } from '../../../web/src/pc/capabilities.js';
import { isLarge, largeFileBytes } from '../../../web/src/phone/save_rules.js';

const hrefs = (text) => [...String(linkified(text)).matchAll(/href="([^"]*)"/g)].map((m) => m[1]);

test('only http and https addresses become links, without the punctuation that ends a sentence', () => {
  const cases = [
    ['bak: https://a.com/x.', ['https://a.com/x']],
    ['(http://a.com/yol), sonra', ['http://a.com/yol']],
    ['https://tr.wikipedia.org/wiki/Ada_(ada)!', ['https://tr.wikipedia.org/wiki/Ada_(ada)']],
    ['iki: http://a.com ve HTTPS://B.com?q=1&r=2', ['http://a.com', 'HTTPS://B.com?q=1&amp;r=2']],
    ['javascript:alert(1) ftp://a.com data:text/html,x www.a.com', []],
    ['https://a.com/"onmouseover="x', ['https://a.com/']],
  ];
  for (const [text, expected] of cases) assert.deepEqual(hrefs(text), expected, text);
  assert.equal(
    String(linkified('<b>https://a.com/<i></b>')),
    '&lt;b&gt;<a href="https://a.com/" target="_blank" rel="noopener noreferrer">https://a.com/</a>&lt;i&gt;&lt;/b&gt;',
  );
});

test('a long name keeps its end and extension whole; short names stay whole', () => {
  assert.deepEqual(nameParts('Toplantı_kaydı_uzun_final.mp4'), { head: 'Toplantı_kaydı_uzun', tail: '_final.mp4' });
  assert.deepEqual(nameParts('a.b'), { head: '', tail: 'a.b' });
  // No extension, or a dot far from the end: the last six characters.
  assert.deepEqual(nameParts('README_uzun_dosya'), { head: 'README_uzun', tail: '_dosya' });
  assert.deepEqual(nameParts('sürüm.1.0_notları_tam'), { head: 'sürüm.1.0_notla', tail: 'rı_tam' });
  assert.equal(Array.from(nameParts('🎉'.repeat(20) + '.png').tail).length, 10);
});

test('a file of a folder shows its folder before its own name, whole in the tooltip', () => {
  const markup = String(nameMarkup({ name: 'Tatil (2)/gün 1/IMG_1234.jpg', rel: 'Tatil (2)/gün 1' }));
  assert.match(markup, /title="Tatil \(2\)\/gün 1\/IMG_1234\.jpg"/);
  assert.match(markup, /<span class="name-dir">Tatil \(2\)\/gün 1\/<\/span><span\s+class="name-head">IM<\/span><span class="name-tail">G_1234\.jpg</);
  assert.doesNotMatch(String(nameMarkup({ name: 'IMG_1234.jpg' })), /name-dir/);
});

test('badges stop at 99+', () => {
  assert.deepEqual([1, 99, 100, 5000].map(badgeText), ['1', '99', '99+', '99+']);
});

test('a server without capabilities has them all; the send-to hint names the platform entry', () => {
  assert.deepEqual(capabilities(undefined), {
    tray: true, clipWatch: true, autostart: true, firewall: true, sendTo: true, platform: 'windows', sendToApp: '',
  });
  const linux = capabilities({ caps: { sendTo: true, tray: false }, platform: 'linux', sendToApp: 'Dolphin' });
  assert.equal(linux.tray, false);
  assert.equal(linux.autostart, true);
  assert.equal(sendToHint(linux), 'Dolphin dosya yöneticisinin sağ tık menüsünde "iPhone\'a Gönder" de vardır.');
  assert.equal(sendToHint({ ...linux, sendToApp: '' }).startsWith('Dosya yöneticisinin'), true);
  assert.equal(sendToHint({ ...linux, sendTo: false }), '');
  assert.match(sendToHint(capabilities({})), /^Gezgin'deki Gönder menüsünde/);
});

test('files above 256 MiB take the download path', () => {
  assert.equal(isLarge({ kind: 'file', size: largeFileBytes }), false);
  assert.equal(isLarge({ kind: 'file', size: largeFileBytes + 1 }), true);
  assert.equal(isLarge({ kind: 'text', size: largeFileBytes + 1 }), false);
});
