// Checks a Node.js version against the `engines.node` range of every package in an npm lock file.
//   node scripts/node-engines.mjs LOCKFILE [VERSION]
// VERSION defaults to the Node.js running this script. When a package does not accept it, prints
// one sentence naming the package and exits 1. Written for old Node.js versions too, so that
// they get that sentence rather than a syntax error.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// [major, minor, patch] of a version, each null where the version leaves it open (18, 18.x, *).
function partial(text) {
  const match = /^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:[-+].*)?$/.exec(text);
  if (!match) throw new Error(`cannot read version "${text}"`);
  return match.slice(1, 4).map((part) => (part === undefined || /^[xX*]$/.test(part) ? null : Number(part)));
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] - b[i];
  return 0;
}

const filled = (p) => p.map((part) => (part === null ? 0 : part));

// The version just above everything `p` covers: 18 -> 19.0.0, 18.2 -> 18.3.0.
function above(p) {
  const open = p.indexOf(null);
  if (open === 0) return null;
  if (open < 0) return [p[0], p[1], p[2] + 1];
  return open === 1 ? [p[0] + 1, 0, 0] : [p[0], p[1] + 1, 0];
}

// Whether `version` satisfies one comparator such as ">=18", "^14.19.0", "~1.2", "18.x".
function satisfiesComparator(version, comparator) {
  const [, op, rest] = /^(>=|<=|>|<|=|\^|~)?(.*)$/.exec(comparator);
  const p = partial(rest);
  const low = filled(p);
  switch (op) {
    case '>=':
      return compare(version, low) >= 0;
    case '<':
      return compare(version, low) < 0;
    case '>':
      return p.includes(null) ? above(p) === null || compare(version, above(p)) >= 0 : compare(version, low) > 0;
    case '<=':
      return p.includes(null) ? above(p) === null || compare(version, above(p)) < 0 : compare(version, low) <= 0;
    case '^': {
      const nonZero = low.findIndex((part, i) => part !== 0 || p[i] === null);
      const top = nonZero <= 0 ? [low[0] + 1, 0, 0] : nonZero === 1 ? [0, low[1] + 1, 0] : [0, 0, low[2] + 1];
      return compare(version, low) >= 0 && (p[0] === null || compare(version, top) < 0);
    }
    case '~': {
      const top = p[1] === null ? [low[0] + 1, 0, 0] : [low[0], low[1] + 1, 0];
      return compare(version, low) >= 0 && (p[0] === null || compare(version, top) < 0);
    }
    default: {
      const top = above(p);
      return compare(version, low) >= 0 && (top === null || compare(version, top) < 0);
    }
  }
}

// npm's range syntax: alternatives joined by "||", each a hyphen range or comparators.
export function satisfies(versionText, range) {
  const version = filled(partial(versionText));
  return range.split('||').some((alternative) => {
    const text = alternative.trim().replace(/(>=|<=|>|<|=|\^|~)\s+/g, '$1');
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    const comparators = hyphen ? [`>=${hyphen[1]}`, `<=${hyphen[2]}`] : text.split(/\s+/).filter(Boolean);
    return comparators.every((c) => satisfiesComparator(version, c));
  });
}

if (fileURLToPath(import.meta.url) === resolve(process.argv[1])) {
  const [lockFile, version = process.versions.node] = process.argv.slice(2);
  if (!lockFile) {
    console.error('usage: node scripts/node-engines.mjs LOCKFILE [VERSION]');
    process.exit(2);
  }
  const given = process.argv.length > 3;
  const packages = JSON.parse(readFileSync(lockFile, 'utf8')).packages || {};
  // Packages that always install are named before the optional ones of other platforms.
  const entries = Object.entries(packages).sort(([, a], [, b]) => Number(!!a.optional) - Number(!!b.optional));
  for (const [path, entry] of entries) {
    const range = entry.engines && entry.engines.node;
    if (range && !satisfies(version, range)) {
      const name = `${path.replace(/^.*node_modules\//, '') || entry.name || lockFile} ${entry.version || ''}`;
      console.error(
        given
          ? `${name} asks for node ${range}, which leaves out Node.js ${version}: pin a release of it that accepts ${version}.`
          : `Node.js ${version} does not suit ${name} (it asks for node ${range}): install a Node.js that does, such as Debian 12's nodejs (18.20).`,
      );
      process.exit(1);
    }
  }
}
