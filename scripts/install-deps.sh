#!/usr/bin/env bash
# Installs what building (and with --test, testing; with --fuzz, fuzzing) Ravo needs on Debian 12,
# skipping what is already there. Runs unattended as root; uses sudo otherwise.
set -euo pipefail

build_packages=(
  g++ cmake ninja-build ccache pkg-config git
  libboost1.81-dev libssl-dev libnghttp2-dev
  media-types nodejs
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format curl iproute2 util-linux procps python3 python3-h2 openssl
  nghttp2-client bind9-dnsutils avahi-daemon avahi-utils dbus libplist-utils
  chromium zbar-tools
)
# clang 14 with its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang-14 libclang-rt-14-dev)
package_packages=(dpkg-dev lintian appstream desktop-file-utils)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then packages+=("${test_packages[@]}"); fi
if [[ "${1:-}" == "--fuzz" ]]; then packages+=("${fuzz_packages[@]}"); fi
if [[ "${1:-}" == "--package" ]]; then packages+=("${package_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm ships with some Node.js builds and as its own package with Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
