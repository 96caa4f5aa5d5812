import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chosenAddress,
  fileAddress,
  httpPortOf,
  isDottedIPv4,
  pairingAddress,
  shortcutAddresses,
  shortcutBase,
  withKey,
} from '../../../web/src/core/urls.js';

test('withKey appends the key with ? or &, URL-encoded', () => {
  assert.equal(withKey('/api/state', 'ab c'), '/api/state?k=ab%20c');
  assert.equal(withKey('/api/state?wait=1&v=3', 'k&y'), '/api/state?wait=1&v=3&k=k%26y');
});

test('file addresses carry the encoded name and dl=1 before the key', () => {
  const item = { id: 'abc123defg', name: 'Fotoğraf 1#?.jpg' };
  assert.equal(fileAddress(item, false, 'KEY'), '/f/abc123defg/Foto%C4%9Fraf%201%23%3F.jpg?k=KEY');
  assert.equal(fileAddress(item, true, 'KEY'), '/f/abc123defg/Foto%C4%9Fraf%201%23%3F.jpg?dl=1&k=KEY');
  // A file of a folder is saved under its own name, not its path.
  const inFolder = { id: 'abc123defg', name: 'Tatil (2)/gün 1/IMG_1.jpg', rel: 'Tatil (2)/gün 1' };
  assert.equal(fileAddress(inFolder, true, 'KEY'), '/f/abc123defg/IMG_1.jpg?dl=1&k=KEY');
});

test('the pairing address is plain HTTP on the chosen IP with p=1', () => {
  assert.equal(pairingAddress('192.168.1.20', 8775, 'abcdefgh2345'), 'http://192.168.1.20:8775/?k=abcdefgh2345&p=1');
  const ips = [{ ip: '192.168.1.20' }, { ip: '10.0.0.5' }];
  assert.equal(chosenAddress(ips, 1).ip, '10.0.0.5');
  assert.equal(chosenAddress(ips.slice(0, 1), 1).ip, '192.168.1.20');
  assert.equal(chosenAddress([], 0), null);
  assert.equal(chosenAddress(null, 0), null);
});

test('the HTTP port sits one below an HTTPS page', () => {
  assert.equal(httpPortOf('http:', '8775'), 8775);
  assert.equal(httpPortOf('https:', '8776'), 8775);
  assert.equal(httpPortOf('http:', ''), 80);
  assert.equal(isDottedIPv4('192.168.1.20'), true);
  assert.equal(isDottedIPv4('ravo.local'), false);
  assert.equal(isDottedIPv4('1.2.3'), false);
});

test('shortcut addresses are always plain HTTP', () => {
  const cases = [
    [{ info: { port: 9000, host: 'desk.local' }, isPC: true, protocol: 'http:', hostname: '127.0.0.1', port: '9000' }, 'http://desk.local:9000'],
    [{ info: null, isPC: true, protocol: 'http:', hostname: '127.0.0.1', port: '9000' }, 'http://ravo.local:9000'],
    [{ info: null, isPC: false, protocol: 'https:', hostname: 'ravo.local', port: '8776' }, 'http://ravo.local:8775'],
    [{ info: null, isPC: false, protocol: 'http:', hostname: '192.168.1.20', port: '8775' }, 'http://192.168.1.20:8775'],
    [{ info: null, isPC: false, protocol: 'http:', hostname: 'ravo.local', port: '' }, 'http://ravo.local:8775'],
  ];
  for (const [where, want] of cases) assert.equal(shortcutBase(where), want);
  assert.deepEqual(shortcutAddresses('http://ravo.local:8775', 'abc'), {
    send: 'http://ravo.local:8775/api/s?k=abc',
    clip: 'http://ravo.local:8775/api/clip?k=abc',
  });
});
