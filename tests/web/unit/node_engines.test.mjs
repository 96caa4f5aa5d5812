// The engines.node range check that scripts/install-deps.sh and CI use.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { satisfies } from '../../../scripts/node-engines.mjs';

test('npm ranges accept and refuse the right versions', () => {
  const cases = [
    ['18.20.4', '>=18', true],
    ['18.20.4', '>=20', false],
    ['18.20.4', '>= 18.19.0', true],
    ['14.18.3', '>=14.19.0', false],
    ['18.20.4', '^18.17.0 || >=20.5.0', true],
    ['20.4.0', '^18.17.0 || >=20.5.0', false],
    ['19.0.0', '^18.0.0', false],
    ['0.3.9', '^0.2.1', false],
    ['18.5.0', '18.x', true],
    ['19.0.0', '<=18', false],
    ['18.99.0', '<=18', true],
    ['18.20.4', '>18', false],
    ['18.3.1', '~18.3', true],
    ['18.4.0', '~18.3', false],
    ['16.0.0', '14 - 16', true],
    ['16.1.0', '14 - 16.0.0', false],
    ['18.20.4', '*', true],
    ['18.20.4', '>=12 <15', false],
  ];
  for (const [version, range, expected] of cases) {
    assert.equal(satisfies(version, range), expected, `${version} in "${range}"`);
  }
});

test('an unreadable range is an error, not a pass', () => {
  assert.throws(() => satisfies('18.20.4', '>=eighteen'), /cannot read version/);
});
