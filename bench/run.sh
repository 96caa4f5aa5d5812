#!/usr/bin/env bash
# The one benchmark: builds the release binary with the load tools (the bench preset), installs
# what it compares against, and runs bench/run.py inside a network namespace of its own.
#   bench/run.sh [--quick] [--rounds N] [--seconds S] [--json FILE] [--only PART,...]
# --quick: 256 MiB files, one round, 1,000 waiters only; for iterating, not for RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(nginx-light wrk nghttp2-client curl openssl iproute2 vde-switch vde-wirefilter python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  # Debian starts and enables a package's service on install; the benchmark wants the programs
  # only. A policy that forbids starting, removed again only if it was not already there.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod 755 "$policy" && own_policy=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
  ((own_policy)) && rm -f "$policy"
  if command -v systemctl >/dev/null; then systemctl disable nginx >/dev/null 2>&1 || true; fi
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target ravo bench_waiters bench_handshakes bench_sink

# The program's I/O thread count (hardware threads, clamped to 2..4): nginx gets as many workers.
io_threads=$(( $(nproc) < 2 ? 2 : ($(nproc) > 4 ? 4 : $(nproc)) ))
exec unshare -n python3 bench/run.py --build build/bench --io-threads "$io_threads" "$@"
