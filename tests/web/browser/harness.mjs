// Shared set-up of the browser tests: a fresh program with its own data folder and port,
// Debian's Chromium through playwright-core, and small helpers around them.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

// The test packages are installed with the page's own (npm ci in web/).
const webRequire = createRequire(new URL('../../../web/package.json', import.meta.url));
function loadPackage(name) {
  try {
    return webRequire(name);
  } catch {
    return null;
  }
}
const playwright = loadPackage('playwright-core');
export const devices = playwright?.devices ?? {};
export const PNG = loadPackage('pngjs')?.PNG;
export const jsQR = loadPackage('jsqr');
export const tus = loadPackage('tus-js-client');

export const chromiumPath = '/usr/bin/chromium';
export const lanIP = '10.213.8.1';
export const secondLanIP = '192.168.213.5';
export const token = 'testkey23456';
export const MiB = 1024 * 1024;

// Lower-case hex SHA-256, as items carry it.
export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
// Where the screenshots go: RAVO_SCREENSHOTS (the runner's --screenshots), else a fresh temporary
// folder, so that a test run leaves the committed pictures alone and never meets a folder that
// another user's run left behind.
let screenshotDir = process.env.RAVO_SCREENSHOTS || '';

const ravoBin = process.env.RAVO_BIN || '';

// The reason the program cannot be started here, or '' when it can.
export function programSkipReason() {
  if (!ravoBin || !existsSync(ravoBin)) return `no Ravo binary (give one with --ravo <build dir>/src/app/ravo)`;
  if (process.env.RAVO_NETNS !== '1') return 'needs its own network namespace: run node tests/web/run-browser-tests.mjs';
  return '';
}

// The reason these tests cannot run here, or '' when they can.
export function skipReason() {
  if (programSkipReason()) return programSkipReason();
  if (!existsSync(chromiumPath)) return 'no /usr/bin/chromium (apt-get install chromium)';
  if (!playwright || !PNG || !jsQR) return 'test packages missing: run npm ci in web/';
  return '';
}

function portIsFree(port) {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '0.0.0.0', () => probe.close(() => resolve(true)));
  });
}

// HTTP on the port, HTTPS on the next one; both must be free.
async function freePortPair() {
  for (let tries = 0; tries < 200; tries++) {
    const port = 20000 + 2 * Math.floor(Math.random() * 9000);
    if ((await portIsFree(port)) && (await portIsFree(port + 1))) return port;
  }
  throw new Error('no free port pair');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Ravo {
  constructor(dir, port) {
    this.dir = dir;
    this.port = port;
    this.token = token;
    this.saveDir = join(dir, 'save');
    this.proc = null;
    this.log = '';
  }

  get pcURL() {
    return `http://127.0.0.1:${this.port}/?pc=1&k=${this.token}`;
  }

  phoneURL(query = `k=${this.token}`) {
    return `http://${lanIP}:${this.port}/?${query}`;
  }

  async start() {
    const home = join(this.dir, 'home');
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      APPDATA: join(this.dir, 'appdata'),
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DATA_HOME: join(home, '.local', 'share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_RUNTIME_DIR: join(this.dir, 'run'),
      NO_AT_BRIDGE: '1',
    };
    for (const d of [env.XDG_CONFIG_HOME, env.XDG_DATA_HOME, env.XDG_CACHE_HOME, env.XDG_RUNTIME_DIR]) {
      mkdirSync(d, { recursive: true, mode: 0o700 });
    }
    this.proc = spawn(ravoBin, ['--tray'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const keep = (chunk) => {
      this.log = (this.log + chunk).slice(-20000);
    };
    this.proc.stdout.on('data', keep);
    this.proc.stderr.on('data', keep);
    const exited = new Promise((resolve) => this.proc.once('exit', resolve));
    this.exited = exited;
    for (let i = 0; i < 150; i++) {
      if (this.proc.exitCode !== null) break;
      if (await this.ping()) return this;
      await sleep(100);
    }
    throw new Error(`Ravo did not answer on port ${this.port}:\n${this.log}`);
  }

  async ping() {
    try {
      const res = await fetch(`http://127.0.0.1:${this.port}/api/ping`, { signal: AbortSignal.timeout(1000) });
      return (await res.json()).app === 'ravo';
    } catch {
      return false;
    }
  }

  // The server going away as it does when the PC sleeps or the program is ended.
  async stop() {
    if (!this.proc || this.proc.exitCode !== null) return;
    this.proc.kill('SIGKILL');
    await this.exited;
  }

  async state() {
    const res = await fetch(`http://127.0.0.1:${this.port}/api/state?k=${this.token}`);
    return res.json();
  }

  async post(path, body) {
    const res = await fetch(`http://127.0.0.1:${this.port}${path}?k=${this.token}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return res.json();
  }

  // Offers a file to the phone the way the PC view does (an upload to the outgoing folder).
  async offer(name, type, bytes) {
    const form = new FormData();
    form.append('file', new Blob([bytes], { type }), name);
    const res = await fetch(`http://127.0.0.1:${this.port}/api/upload?to=phone&k=${this.token}`, {
      method: 'POST',
      body: form,
    });
    if (!res.ok) throw new Error(`offer failed: ${res.status} ${await res.text()}`);
  }
}

export async function startRavo(config = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'ravo-web-'));
  const port = await freePortPair();
  const ravo = new Ravo(dir, port);
  const dataDir = join(dir, 'appdata', 'Ravo');
  mkdirSync(dataDir, { recursive: true });
  mkdirSync(ravo.saveDir, { recursive: true });
  const settings = {
    token,
    port,
    host: 'ravo',
    autoClipToPC: false,
    watchPCClip: true,
    notify: false,
    saveDir: ravo.saveDir,
    firewallFor: realpathSync(ravoBin),
    sendToDone: '',
    firstRunDone: true,
    ...config,
  };
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify(settings, null, 2), { mode: 0o600 });
  return ravo.start();
}

export async function cleanUp(ravo) {
  if (!ravo) return;
  await ravo.stop();
  rmSync(ravo.dir, { recursive: true, force: true });
}

// Chromium turns file names on disk into text through the locale's character set: under the
// C locale (a login without LANG, as on a fresh machine) a name with "ü" or "ş" cannot be read
// back, and dropping or picking such a file fails with ERR_ACCESS_DENIED. The browser always
// gets a UTF-8 one, as a desktop session has.
function utf8Locale(env) {
  const ctype = env.LC_ALL || env.LC_CTYPE || env.LANG || '';
  return /utf-?8/i.test(ctype) ? env : { ...env, LC_ALL: 'C.UTF-8' };
}

export async function launchBrowser(extraArgs = []) {
  return playwright.chromium.launch({
    executablePath: chromiumPath,
    env: utf8Locale(process.env),
    headless: true,
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      ...extraArgs,
    ],
  });
}

export function phoneContext(browser, device = 'iPhone 13', extra = {}) {
  return browser.newContext({ ...devices[device], ...extra });
}

export function pcContext(browser, extra = {}) {
  return browser.newContext({ viewport: { width: 1280, height: 860 }, ...extra });
}

// Collects what the page tells the user, so tests can wait on toasts and alerts that come and go.
export async function watchMessages(page) {
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.type() === 'confirm' ? dialog.accept() : dialog.dismiss();
  });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.addInitScript(() => {
    window.__toasts = [];
    new MutationObserver(() => {
      const pill = document.querySelector('.toast.show');
      if (pill && window.__toasts.at(-1) !== pill.textContent) window.__toasts.push(pill.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  return { alerts, errors };
}

export async function waitForToast(page, text, timeout = 10000) {
  await page.waitForFunction((t) => window.__toasts.includes(t), text, { timeout });
}

export async function screenshot(page, name) {
  if (!screenshotDir) screenshotDir = mkdtempSync(join(tmpdir(), 'ravo-screenshots-'));
  mkdirSync(screenshotDir, { recursive: true });
  await page.waitForFunction(() => !document.querySelector('.toast.show'));
  await page.screenshot({ path: join(screenshotDir, name) });
}

// Drags files and folders from the disk onto an element, as from a file manager: Chromium
// hands the page real entries, folders included.
export async function dropPaths(page, selector, paths) {
  const box = await page.locator(selector).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
  await cdp.detach();
}

// Reads the QR code drawn in the PC view.
export async function readQR(page) {
  const image = PNG.sync.read(await page.locator('.qr-box svg').screenshot());
  const code = jsQR(new Uint8ClampedArray(image.data), image.width, image.height);
  return code?.data ?? null;
}

export const sampleImage = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'web', 'icons', 'icon-512.png'));

const axeSource = (() => {
  try {
    return readFileSync(webRequire.resolve('axe-core/axe.min.js'), 'utf8');
  } catch {
    return '';
  }
})();

// The serious and critical accessibility violations axe-core finds on the page as it is now,
// as "rule: element" lines (empty when clean).
export async function axeViolations(page) {
  if (!axeSource) throw new Error('axe-core missing: run npm ci in web/');
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} ${n.failureSummary?.split('\n')[1] ?? ''}`));
}

// Contrast ratio of each element's text against what lies behind it, from the computed
// colours: translucent backgrounds are laid over their parents', and a gradient counts with
// its worst stop. A selector starting with "icon:" measures the element's own fill (a dot, a
// badge) against its parent's background instead, and counts as large (3:1).
// Returns [{ selector, text, ratio, large }].
export async function contrastRatios(page, selectors) {
  return page.evaluate((list) => {
    const parse = (c) => {
      const m = c.match(/rgba?\(([^)]+)\)/);
      if (!m) return null;
      const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return { r, g, b, a };
    };
    const over = (top, below) => ({
      r: top.r * top.a + below.r * (1 - top.a),
      g: top.g * top.a + below.g * (1 - top.a),
      b: top.b * top.a + below.b * (1 - top.a),
      a: 1,
    });
    const luminance = ({ r, g, b }) => {
      const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const ratio = (x, y) => {
      const [hi, lo] = [luminance(x), luminance(y)].sort((p, q) => q - p);
      return (hi + 0.05) / (lo + 0.05);
    };
    // The stack of backgrounds from the element up to the page; gradients give their stops.
    const backgrounds = (el) => {
      const layers = [];
      for (let node = el; node; node = node.parentElement) {
        const style = getComputedStyle(node);
        const stops = style.backgroundImage.match(/rgba?\([^)]+\)/g);
        if (stops) return { layers, stops: stops.map(parse) };
        const colour = parse(style.backgroundColor);
        if (colour && colour.a > 0) {
          layers.push(colour);
          if (colour.a === 1) return { layers, stops: [] };
        }
      }
      return { layers, stops: [{ r: 255, g: 255, b: 255, a: 1 }] };
    };
    const results = [];
    for (const entry of list) {
      const icon = entry.startsWith('icon:');
      const selector = icon ? entry.slice(5) : entry;
      for (const el of document.querySelectorAll(selector)) {
        if (!el.getClientRects().length || (!icon && !el.textContent.trim())) continue;
        const style = getComputedStyle(el);
        const { layers, stops } = backgrounds(icon ? el.parentElement : el);
        const bases = stops.length ? stops : [layers.pop()];
        const paint = parse(icon ? style.backgroundColor : style.color);
        const worst = Math.min(
          ...bases.map((base) => {
            const behind = layers.reduceRight((acc, layer) => over(layer, acc), base);
            return ratio(over(paint, behind), behind);
          }),
        );
        const size = parseFloat(style.fontSize);
        const large = icon || size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
        results.push({ selector: entry, text: el.textContent.trim().slice(0, 40), ratio: Math.round(worst * 100) / 100, large });
      }
    }
    return results;
  }, selectors);
}

// Answers the page's state requests with `doc` (merged over the real reply), to show what a
// PC with other desktop features or a long history looks like.
export async function serveState(page, edit) {
  await page.route('**/api/state?**', async (route) => {
    try {
      const real = await route.fetch();
      await route.fulfill({ response: real, json: edit(await real.json()) });
    } catch {
      // the page closed while its request waited
    }
  });
}
