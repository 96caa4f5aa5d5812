#!/usr/bin/env bash
# Builds Ravo with its tests and runs every test: C++ unit and integration tests (ctest), the web
# page's unit tests and its browser tests. The tests make network namespaces and mounts; a normal
# user runs them in a user namespace of their own (scripts/in-user-namespace.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake --preset default >/dev/null
cmake --build --preset default
scripts/in-user-namespace.sh ctest --preset default
(cd web && node --test ../tests/web/unit/)
scripts/in-user-namespace.sh node tests/web/run-browser-tests.mjs --ravo build/default/src/app/ravo
