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
# Programs only: scripts/apt-install.sh keeps the services these packages ship (nginx's) off.
((${#missing[@]} == 0)) || scripts/apt-install.sh "${missing[@]}"

cmake --preset bench >/dev/null
cmake --build --preset bench --target ravo bench_waiters bench_handshakes bench_sink

# The program's I/O thread count (hardware threads, clamped to 2..4): nginx gets as many workers.
io_threads=$(( $(nproc) < 2 ? 2 : ($(nproc) > 4 ? 4 : $(nproc)) ))
exec unshare -n python3 bench/run.py --build build/bench --io-threads "$io_threads" "$@"
