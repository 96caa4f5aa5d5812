// Builds the files the program embeds and serves: the page (scripts and styles inlined into
// one index.html), the service worker, the QR library and the icons. The three text files
// also get a Brotli and a gzip copy ("name.br", "name.gz") that the program sends to clients
// that accept them.
// Usage: node build.mjs --out <dir>
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
// The one version of the project, set in the CMake project() call; the PC view shows it.
const version = /project\(ravo VERSION ([0-9.]+)/.exec(readFileSync(join(here, '..', 'CMakeLists.txt'), 'utf8'))[1];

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
    define: { RAVO_VERSION: JSON.stringify(version) },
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

function writeCompressed(name, text) {
  const bytes = Buffer.from(text);
  writeFileSync(join(out, name), bytes);
  writeFileSync(join(out, `${name}.gz`), gzipSync(bytes, { level: 9 }));
  const params = {
    [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
    [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
    [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
  };
  writeFileSync(join(out, `${name}.br`), brotliCompressSync(bytes, { params }));
}

writeCompressed('index.html', page);
writeCompressed('sw.js', worker + '\n');
writeCompressed('qr.js', readFileSync(join(here, 'node_modules', 'qrcode-generator', 'dist', 'qrcode.js')));
for (const icon of ['icon.png', 'icon-192.png', 'icon-512.png', 'favicon.ico']) {
  writeFileSync(join(out, icon), readFileSync(join(here, 'icons', icon)));
}
