// Runs the browser tests against a built program:
//   node tests/web/run-browser-tests.mjs --ravo <build dir>/src/app/ravo [--screenshots docs/screenshots]
// (--screenshots refreshes the README's pictures; without it they go to a temporary folder)
// The program and the browser run inside a network namespace of their own holding only
// loopback and a veth pair, so nothing the program announces leaves this machine. The veth
// addresses play the PC's LAN addresses; the phone contexts connect to one of them and are
// therefore seen as a non-loopback client.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const ravoAt = args.indexOf('--ravo');
const ravo = ravoAt >= 0 && args[ravoAt + 1] ? resolve(args[ravoAt + 1]) : '';
const shotsAt = args.indexOf('--screenshots');
const screenshots = shotsAt >= 0 && args[shotsAt + 1] ? resolve(args[shotsAt + 1]) : '';
const only = args.filter((a, i) => !['--ravo', '--screenshots'].includes(a) && i !== ravoAt + 1 && i !== shotsAt + 1);

if (!process.env.RAVO_NETNS) {
  const namespaceSetup = [
    'ip link set lo up',
    'ip addr add 10.213.7.2/32 dev lo',
    'ip link add rvlan0 type veth peer name rvlan1',
    'ip addr add 10.213.8.1/24 dev rvlan0',
    'ip addr add 192.168.213.5/24 dev rvlan1',
    'ip link set rvlan0 up',
    'ip link set rvlan1 up',
    'exec "$0" "$@"',
  ].join(' && ');
  const run = spawnSync(
    'unshare',
    ['-n', 'sh', '-c', namespaceSetup, process.execPath, fileURLToPath(import.meta.url), ...args],
    { stdio: 'inherit', env: { ...process.env, RAVO_NETNS: '1' } },
  );
  if (run.error || run.status === null) {
    console.error(`cannot enter a network namespace (as a normal user, run this through scripts/in-user-namespace.sh): ${run.error?.message ?? run.signal}`);
    process.exit(1);
  }
  process.exit(run.status);
}

if (!ravo || !existsSync(ravo)) {
  console.log(`SKIP browser tests: no Ravo binary at "${ravo || '(none given)'}"; pass --ravo <build dir>/src/app/ravo`);
}
const browserDir = join(here, 'browser');
const files = readdirSync(browserDir)
  .filter((f) => f.endsWith('.test.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .map((f) => join(browserDir, f));
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=3', ...files], {
  stdio: 'inherit',
  env: { ...process.env, RAVO_BIN: ravo, ...(screenshots ? { RAVO_SCREENSHOTS: screenshots } : {}) },
});
process.exit(run.status ?? 1);
