// Builds the files the program embeds and serves: the page (scripts and styles inlined into
// one index.html), the service worker, the QR library and the icons.
// Usage: node build.mjs --out <dir>
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function outDirFromArgs(argv) {
  const i = argv.indexOf('--out');
  if (i < 0 || !argv[i + 1]) {
    console.error('usage: node build.mjs --out <dir>');
    process.exit(2);
  }
  return resolve(argv[i + 1]);
}

async function bundle(entry, loader) {
  const result = await build({
    entryPoints: [join(here, 'src', entry)],
    bundle: true,
    write: false,
    minify: true,
    format: loader === 'css' ? undefined : 'iife',
    target: ['es2020', 'safari15', 'chrome90'],
    charset: 'utf8',
    legalComments: 'none',
    logLevel: 'warning',
  });
  return result.outputFiles[0].text.trim();
}

// Inline text must not close its own element early.
function inlineSafe(text, tag) {
  if (text.toLowerCase().includes(`</${tag}`)) throw new Error(`bundle contains </${tag}`);
  return text;
}

const out = outDirFromArgs(process.argv.slice(2));
mkdirSync(out, { recursive: true });

const [script, styles, worker] = await Promise.all([
  bundle('main.js', 'js'),
  bundle('styles/index.css', 'css'),
  bundle('sw.js', 'js'),
]);
const template = readFileSync(join(here, 'src', 'index.html'), 'utf8');
const page = template
  .replace('/*STYLES*/', () => inlineSafe(styles, 'style'))
  .replace('/*SCRIPT*/', () => inlineSafe(script, 'script'));
writeFileSync(join(out, 'index.html'), page);
writeFileSync(join(out, 'sw.js'), worker + '\n');
copyFileSync(join(here, 'node_modules', 'qrcode-generator', 'dist', 'qrcode.js'), join(out, 'qr.js'));
for (const icon of ['icon.png', 'icon-192.png', 'icon-512.png', 'favicon.ico']) {
  copyFileSync(join(here, 'icons', icon), join(out, icon));
}
