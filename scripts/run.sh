#!/usr/bin/env bash
# Builds Ravo (optimised) and starts it with its default settings; the arguments go to Ravo.
#   scripts/run.sh [--build-only | RAVO ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target ravo
[[ ${1:-} != --build-only ]] || exit 0
exec build/release/src/app/ravo "$@"
