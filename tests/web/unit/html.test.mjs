import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, trustedMarkup } from '../../../web/src/core/html.js';

test('interpolated text is escaped, nested templates are not', () => {
  const name = '<img src=x onerror=alert(1)>';
  const row = html`<b title="${name}">${name}</b>`;
  assert.equal(String(row), '<b title="&lt;img src=x onerror=alert(1)&gt;">&lt;img src=x onerror=alert(1)&gt;</b>');
  const list = html`<ul>${['<a>', html`<li>${'&'}</li>`]}</ul>`;
  assert.equal(String(list), '<ul>&lt;a&gt;<li>&amp;</li></ul>');
});

test('empty values vanish and only trusted markup passes raw', () => {
  assert.equal(String(html`[${null}${undefined}${false}${0}]`), '[0]');
  assert.equal(String(html`${trustedMarkup('<svg></svg>')}`), '<svg></svg>');
  // A plain object that merely looks like markup is still text.
  assert.equal(String(html`${{ text: '<b>', toString: () => '<b>' }}`), '&lt;b&gt;');
});
