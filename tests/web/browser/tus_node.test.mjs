// The resumable upload route with a stock resumable-upload client running in Node: a large
// upload whose connections are cut several times, and one that outlives a restart of the
// program, each continuing at the offset the server reports and arriving byte for byte.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { createReadStream, createWriteStream, mkdtempSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { cleanUp, lanIP, MiB, programSkipReason, startRavo, tus } from './harness.mjs';

const skip = programSkipReason() || (tus ? '' : 'test packages missing: run npm ci in web/');
const chunkSize = 16 * MiB;

async function fileDigest(path) {
  const hash = createHash('sha256');
  for await (const block of createReadStream(path)) hash.update(block);
  return hash.digest('hex');
}

// Random bytes of `size` written to `path`, in blocks so memory stays small; their SHA-256.
async function randomFile(path, size) {
  const out = createWriteStream(path);
  const hash = createHash('sha256');
  for (let left = size; left > 0; left -= 8 * MiB) {
    const block = randomBytes(Math.min(left, 8 * MiB));
    hash.update(block);
    if (!out.write(block)) await once(out, 'drain');
  }
  out.end();
  await once(out, 'finish');
  return hash.digest('hex');
}

// A TCP relay in front of the program that reaches it on its LAN address, so that the program
// sees a phone. watch(onForward) has onForward(bytes forwarded to the program since) called as
// they pass, and cut() ends every connection through it at once, as a dropped Wi-Fi link does.
async function startRelay(ravo) {
  const sockets = new Set();
  let forwarded = 0;
  let onForward = () => {};
  const server = createServer((client) => {
    const upstream = connect({ host: lanIP, port: ravo.port });
    client.on('data', (block) => onForward((forwarded += block.length)));
    for (const [from, to] of [[client, upstream], [upstream, client]]) {
      sockets.add(from);
      from.on('error', () => {});
      from.on('close', () => {
        sockets.delete(from);
        to.destroy();
      });
      from.pipe(to);
    }
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    watch: (callback) => {
      forwarded = 0;
      onForward = callback;
    },
    endpoint: `http://127.0.0.1:${server.address().port}/api/tus/`,
    cut: () => sockets.forEach((socket) => socket.destroy()),
    close: () => {
      sockets.forEach((socket) => socket.destroy());
      server.close();
    },
  };
}

// Uploads `path` to the PC through `relay`. The requests made go to `log` ("POST",
// "HEAD <offset answered>", "PATCH <offset sent>").
function upload(ravo, relay, path, name, log) {
  return new Promise((resolve, reject) => {
    new tus.Upload(createReadStream(path), {
      endpoint: relay.endpoint,
      chunkSize,
      retryDelays: [0, 100, 250, 500, 1000, 1000, 2000, 2000, 3000, 3000],
      headers: { 'X-Ravo-Key': ravo.token },
      metadata: { filename: name, filetype: 'video/mp4', to: 'pc' },
      onBeforeRequest: (req) => {
        if (req.getMethod() === 'PATCH') log.push(`PATCH ${req.getHeader('Upload-Offset')}`);
        else if (req.getMethod() === 'POST') log.push('POST');
      },
      onAfterResponse: (req, res) => {
        if (req.getMethod() === 'HEAD') log.push(`HEAD ${res.getHeader('Upload-Offset')}`);
      },
      onError: reject,
      onSuccess: resolve,
    }).start();
  });
}

// After each `mark` line of the log, the offset the server answered to the next HEAD, checked
// to be where the client went on.
function resumedAfter(log, mark) {
  return log.flatMap((line, i) => {
    if (!line.startsWith(mark)) return [];
    const head = log.slice(i + 1).findIndex((r) => r.startsWith('HEAD')) + i + 1;
    assert.ok(head > i, log.join('\n'));
    const offset = Number(log[head].split(' ')[1]);
    const next = log.slice(head + 1).find((r) => !r.startsWith('HEAD'));
    assert.equal(next, `PATCH ${offset}`, log.join('\n'));
    return [{ at: Number(line.split(' ')[1]), offset }];
  });
}

async function assertReceived(ravo, name, digest) {
  const item = (await ravo.state()).items.find((it) => it.name === name);
  assert.equal(item?.sha256, digest);
  assert.equal(await fileDigest(join(ravo.saveDir, 'Gelenler', name)), digest);
}

describe('resumable uploads from a Node client', { skip: skip || false }, () => {
  let ravo;
  let relay;
  let files;

  before(async () => {
    ravo = await startRavo();
    relay = await startRelay(ravo);
    files = mkdtempSync(join(tmpdir(), 'ravo-tus-node-'));
  });

  after(async () => {
    relay?.close();
    await cleanUp(ravo);
    if (files) rmSync(files, { recursive: true, force: true });
  });

  test('a 300 MiB upload cut three times continues at the server\'s offset each time', async () => {
    const size = 300 * MiB;
    const path = join(files, 'uzun video.mp4');
    const digest = await randomFile(path, size);
    const pending = [0.25, 0.5, 0.75].map((share) => share * size);
    const log = [];
    relay.watch((forwarded) => {
      if (!pending.length || forwarded < pending[0]) return;
      pending.shift();
      log.push(`CUT ${forwarded}`);
      relay.cut();
    });
    await upload(ravo, relay, path, 'uzun video.mp4', log);

    assert.deepEqual(pending, []);
    assert.equal(log.filter((r) => r === 'POST').length, 1, log.join('\n'));
    const resumes = resumedAfter(log, 'CUT');
    assert.equal(resumes.length, 3);
    // The server kept what it had received: at most the chunk in flight goes again.
    for (const { at, offset } of resumes) assert.ok(offset <= at && offset > at - 2 * chunkSize, log.join('\n'));
    await assertReceived(ravo, 'uzun video.mp4', digest);
  });

  test('an upload continues after the program is stopped and started again', async () => {
    const size = 96 * MiB;
    const path = join(files, 'yeniden başlatma.mp4');
    const digest = await randomFile(path, size);
    let restart = null;
    const log = [];
    relay.watch((forwarded) => {
      if (restart || forwarded < size * 0.4) return;
      log.push(`STOP ${forwarded}`);
      restart = ravo.stop().then(() => ravo.start());
    });
    await upload(ravo, relay, path, 'yeniden başlatma.mp4', log);
    await restart;

    assert.equal(log.filter((r) => r === 'POST').length, 1, log.join('\n'));
    // The bytes the stopped program had written count: the client did not start over.
    const [{ at, offset }] = resumedAfter(log, 'STOP');
    assert.ok(offset > 0 && offset <= at, log.join('\n'));
    await assertReceived(ravo, 'yeniden başlatma.mp4', digest);
  });
});
