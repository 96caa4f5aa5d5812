#!/usr/bin/env bash
# Cross-builds the Windows program: build/windows/ravo.exe, statically linked, so it runs alone
# (it imports only system DLLs). OpenSSL and nghttp2 are built once from Debian's sources and
# cached (scripts/windows/build-deps.sh). With --test, also runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows
deps=$(scripts/windows/build-deps.sh)
cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DRAVO_UNITY=ON -DRAVO_WINDOWS_DEPS="$deps" >/dev/null
cmake --build build/windows ${RAVO_JOBS:+-j "$RAVO_JOBS"}
if [[ "${1:-}" == "--test" ]]; then
  ctest --test-dir build/windows --output-on-failure
fi
