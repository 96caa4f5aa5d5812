#!/usr/bin/env bash
# Installs what building (and with --test, testing; --fuzz, fuzzing; --package, packaging;
# --windows, cross-building the Windows program and running it under Wine) Ravo
# needs on Debian 12, skipping what is already there, and checks the versions the build and the
# tests rely on before anything long starts. Runs unattended as root; uses sudo otherwise (only
# when something is missing).
#   scripts/install-deps.sh [--test | --fuzz | --package | --windows | --fresh-check]
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  g++ cmake ninja-build ccache pkg-config git curl
  libboost1.81-dev libssl-dev libnghttp2-dev
  libgtk-3-dev libayatana-appindicator3-dev libnotify-dev libqrencode-dev
  media-types nodejs
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format iproute2 util-linux procps python3 python3-h2 openssl
  nghttp2-client bind9-dnsutils avahi-daemon avahi-utils dbus libplist-utils
  chromium zbar-tools
  xvfb xauth dunst trayer xclip desktop-file-utils
)
# clang 14 with its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang-14 libclang-rt-14-dev)
package_packages=(dpkg-dev lintian appstream desktop-file-utils nsis zip)
fresh_check_packages=(debootstrap git util-linux)
windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev make perl googletest
  wine wine64 xvfb xauth
)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  --fuzz) packages=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  --package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  --windows) packages=("${build_packages[@]}" "${windows_packages[@]}") ;;
  --fresh-check) packages=("${fresh_check_packages[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [--test | --fuzz | --package | --windows | --fresh-check]" >&2; exit 2 ;;
esac

# playwright-core 1.61 is made for Chromium 149 and drives that release and later ones.
chromium_floor=149

# Stops with one sentence when a present tool's version does not fit.
check_versions() {
  [[ ${1:-} != --fresh-check ]] || return 0
  if command -v node >/dev/null; then
    node scripts/node-engines.mjs web/package-lock.json || exit 1
  fi
  if command -v npm >/dev/null; then
    local npm_version
    npm_version=$(npm --version)
    if ((${npm_version%%.*} < 7)); then
      echo "npm $npm_version cannot read web/package-lock.json (lockfileVersion 3): install npm 7 or newer (Debian 12: apt-get install npm)." >&2
      exit 1
    fi
  fi
  if [[ ${1:-} == --test ]] && command -v chromium >/dev/null; then
    local chromium_version
    chromium_version=$(chromium --version 2>/dev/null | grep -oE '[0-9]+\.[0-9.]+' | head -n1)
    if ((${chromium_version%%.*} < chromium_floor)); then
      echo "Chromium $chromium_version is older than the browser tests can drive: install Chromium $chromium_floor or newer (Debian 12: apt-get update && apt-get install chromium)." >&2
      exit 1
    fi
  fi
}

check_versions "${1:-}"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm ships with some Node.js builds and as its own package with Debian's.
[[ ${1:-} == --fresh-check ]] || command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  scripts/apt-install.sh "${missing[@]}"
  check_versions "${1:-}"
fi
