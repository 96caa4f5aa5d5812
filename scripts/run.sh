#!/usr/bin/env bash
# Builds Ravo (optimised) and starts it with its default settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target ravo
exec build/release/src/app/ravo "$@"
