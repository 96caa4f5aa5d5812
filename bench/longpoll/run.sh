#!/bin/sh
# Starts an optimised Ravo in a namespace of its own and runs longpoll_bench against it.
# Usage: bench/longpoll/run.sh [build dir, default build/bench] [N]
set -eu
build=${1:-build/bench}
n=${2:-1000}
root=$(mktemp -d)
mkdir -p "$root/appdata/Ravo" "$root/home"
printf '{"token": "benchkey2345", "port": 28775, "saveDir": "%s/save"}' "$root" > "$root/appdata/Ravo/config.json"
exec unshare -n sh -c '
  ip link set lo up
  ulimit -n "$(ulimit -Hn)"
  APPDATA="$1/appdata" HOME="$1/home" "$2/src/app/ravo" --tray >/dev/null 2>&1 &
  pid=$!
  until curl -s http://127.0.0.1:28775/api/ping >/dev/null; do sleep 0.05; done
  "$2/bench/longpoll/longpoll_bench" 28775 benchkey2345 "$pid" "$3"
  kill $pid
  rm -rf "$1"
' sh "$root" "$build" "$n"
