// A page of another site open in the PC's browser: it may carry the "k" cookie (a page on
// another port of 127.0.0.1 is the same site), yet none of its requests change anything.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { cleanUp, launchBrowser, pcContext, skipReason, startRavo } from './harness.mjs';

const skip = skipReason();

function foreignPage(target) {
  return `<!doctype html><meta charset="utf-8"><title>foreign</title>
<form id="post" method="POST" action="${target}/api/clear"><input name="dir" value="phone"></form>
<iframe id="sandboxed" sandbox="allow-forms allow-scripts" srcdoc="
  <form method='POST' action='${target}/api/delete'></form>
  <script>document.forms[0].submit()</script>"></iframe>
<script>
  const opts = { method: 'POST', mode: 'no-cors', credentials: 'include' };
  window.sent = Promise.allSettled([
    fetch('${target}/api/clear', opts),
    fetch('${target}/api/text', { ...opts, body: '{"text":"yabancı","to":"phone"}' }),
    fetch('${target}/api/settings', { ...opts, body: '{"notify":true}' }),
    fetch('${target}/api/newtoken', opts),
  ]);
</script>`;
}

describe('a page of another site', { skip: skip || false }, () => {
  let ravo;
  let browser;
  let server;

  before(async () => {
    ravo = await startRavo();
    browser = await launchBrowser();
    const target = `http://127.0.0.1:${ravo.port}`;
    server = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(foreignPage(target));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  });

  after(async () => {
    server?.close();
    await browser?.close();
    await cleanUp(ravo);
  });

  test('its navigations, form posts, fetches and sandboxed frames change nothing', async () => {
    await ravo.post('/api/text', { text: 'kalsın', to: 'phone' });
    const before = await ravo.state();
    assert.equal(before.items.length, 1);

    const context = await pcContext(browser);
    const pc = await context.newPage();
    await pc.goto(ravo.pcURL); // the PC view sets the cookie, as it does for the user
    const cookies = await context.cookies(`http://127.0.0.1:${ravo.port}`);
    assert.ok(cookies.some((c) => c.name === 'k'));

    const foreign = await context.newPage();
    await foreign.goto(`http://127.0.0.1:${server.address().port}/`);
    await foreign.evaluate(() => window.sent);
    await foreign.evaluate(() => document.getElementById('post').submit());
    await foreign.waitForURL(/\/api\/clear$/);
    assert.match(await foreign.textContent('body'), /başka bir siteden gelen istek reddedildi/);

    // A link followed to an action route: a GET, answered 405, with the cookie riding along.
    await foreign.goto(`http://127.0.0.1:${server.address().port}/`);
    const navigation = await foreign.goto(`http://127.0.0.1:${ravo.port}/api/clear?dir=phone`);
    assert.equal(navigation.status(), 405);

    const after = await ravo.state();
    assert.deepEqual(after.items.map((i) => i.text), ['kalsın']);
    assert.equal(after.settings.notify, before.settings.notify);
    assert.equal(await ravo.ping(), true);
    const keyed = await fetch(`http://127.0.0.1:${ravo.port}/api/state?k=${ravo.token}`);
    assert.equal(keyed.status, 200, 'the key was not replaced');
  });
});
