#!/bin/bash
# Whole-program transfer benchmark: the program against nginx on the same machine, file and run.
#   bench/transfers/run.sh <build folder with src/app/ravo> [size in MiB, default 2048]
# Runs inside a network namespace of its own (loopback only). Prints one line per measurement:
# the best of three runs in seconds, MiB/s, and the program's resident memory.
set -euo pipefail
BUILD=$(realpath "${1:?build folder}")
MIB=${2:-2048}
if [ -z "${RAVO_BENCH_NETNS:-}" ]; then
  exec unshare -n env RAVO_BENCH_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

W=$(mktemp -d /tmp/ravo-bench-XXXXXX)
RAVO_PID= NGINX_PID=
cleanup() {
  [ -n "$RAVO_PID" ] && kill "$RAVO_PID" 2>/dev/null && wait "$RAVO_PID" 2>/dev/null
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  rm -rf "$W"
}
trap cleanup EXIT

# The file: a 64 MiB random block repeated, so that neither side can compress or skip it.
head -c 64M /dev/urandom > "$W/block"
for _ in $(seq $((MIB / 64))); do cat "$W/block"; done > "$W/big.bin"
rm "$W/block"
BOUNDARY=------------------------benchboundary0123
{ printf -- '--%s\r\nContent-Disposition: form-data; name="f"; filename="big.bin"\r\nContent-Type: application/octet-stream\r\n\r\n' "$BOUNDARY"
  cat "$W/big.bin"
  printf -- '\r\n--%s--\r\n' "$BOUNDARY"; } > "$W/body.multipart"

KEY=benchbenchbe
RPORT=28801
mkdir -p "$W/appdata/Ravo" "$W/home" "$W/save"
printf '{"token":"%s","port":%d,"saveDir":"%s/save","notify":false}' "$KEY" "$RPORT" "$W" > "$W/appdata/Ravo/config.json"
APPDATA="$W/appdata" HOME="$W/home" XDG_CONFIG_HOME="$W/home/c" XDG_DATA_HOME="$W/home/d" \
  "$BUILD/src/app/ravo" --tray > "$W/ravo.out" 2>&1 &
RAVO_PID=$!

NPORT=28900
mkdir -p "$W/www/up" "$W/nginx-tmp"
cp "$W/big.bin" "$W/www/big.bin"
cat > "$W/nginx.conf" <<CONF
user root;
worker_processes 1;
daemon off;
pid $W/nginx.pid;
error_log $W/nginx-error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$NPORT;
    root $W/www;
    client_max_body_size 0;
    client_body_temp_path $W/nginx-tmp;
    location /up/ { dav_methods PUT; create_full_put_path on; }
  }
}
CONF
nginx -c "$W/nginx.conf" &
NGINX_PID=$!

for _ in $(seq 100); do
  curl -s "http://127.0.0.1:$RPORT/api/ping" > /dev/null && curl -s "http://127.0.0.1:$NPORT/" -o /dev/null && break
  sleep 0.1
done

kib() { awk -v k="$1" '$1 == k":" { print $2 }' "/proc/$RAVO_PID/status"; }
best() { sort -n | head -1; }
# curl's time for one request; stops the run when the status is not the expected one.
timed() {
  local want=$1; shift
  local out; out=$(curl -s -w '%{http_code} %{time_total}' "$@")
  [ "${out%% *}" = "$want" ] || { echo "unexpected status ${out%% *} for: $*" >&2; exit 1; }
  echo "${out#* }"
}
rate() { awk -v s="$1" -v m="$MIB" 'BEGIN { printf "%.0f", m / s }'; }
report() { printf '%-44s %8.3f s %6s MiB/s\n' "$1" "$2" "$(rate "$2")"; }

rss_before=$(kib VmRSS)
hwm_before=$(kib VmHWM)
t_ravo_f=$(for _ in 1 2 3; do
  timed 200 -o "$W/ids.json" -F "f=@$W/big.bin" "http://127.0.0.1:$RPORT/api/upload?to=pc&k=$KEY"
  rm -f "$W/save/Gelenler/"*
done | best)
hwm_after=$(kib VmHWM)
t_ravo_t=$(for run in 1 2 3; do
  timed 200 -o "$W/ids.json" -T "$W/body.multipart" -X POST \
    -H "Content-Type: multipart/form-data; boundary=$BOUNDARY" "http://127.0.0.1:$RPORT/api/upload?to=pc&k=$KEY"
  cmp -s "$W/big.bin" "$W/save/Gelenler/big.bin" || { echo "stored file differs" >&2; exit 1; }
  [ "$run" = 3 ] || rm -f "$W/save/Gelenler/"*
done | best)
t_nginx_up=$(for i in 1 2 3; do
  timed 201 -o /dev/null -T "$W/body.multipart" "http://127.0.0.1:$NPORT/up/body$i"
  rm -f "$W/www/up/"*
done | best)

ID=$(sed 's/.*"ids":\["\([a-z0-9]*\)".*/\1/' "$W/ids.json")
FILE_URL="http://127.0.0.1:$RPORT/f/$ID/big.bin?k=$KEY"
t_ravo_down=$(for _ in 1 2 3; do timed 200 -o /dev/null "$FILE_URL"; done | best)
t_nginx_down=$(for _ in 1 2 3; do timed 200 -o /dev/null "http://127.0.0.1:$NPORT/big.bin"; done | best)
FIRST=$((MIB / 2 * 1048576))
RANGE="bytes=$FIRST-$((FIRST + 100 * 1048576 - 1))"
t_ravo_range=$(for _ in 1 2 3; do timed 206 -o /dev/null -H "Range: $RANGE" "$FILE_URL"; done | best)
t_nginx_range=$(for _ in 1 2 3; do timed 206 -o /dev/null -H "Range: $RANGE" "http://127.0.0.1:$NPORT/big.bin"; done | best)
hwm_end=$(kib VmHWM)

echo "file: $MIB MiB; best of 3 runs each"
report "upload, program, curl -F" "$t_ravo_f"
report "upload, program, curl -T of the multipart body" "$t_ravo_t"
report "upload, nginx PUT of the same body" "$t_nginx_up"
report "download, program /f/" "$t_ravo_down"
report "download, nginx sendfile" "$t_nginx_down"
printf '%-44s %8.3f s\n' "100 MiB range, program" "$t_ravo_range"
printf '%-44s %8.3f s\n' "100 MiB range, nginx" "$t_nginx_range"
awk -v a="$t_nginx_up" -v b="$t_ravo_t" -v c="$t_nginx_down" -v d="$t_ravo_down" -v e="$t_nginx_range" -v f="$t_ravo_range" \
  'BEGIN { printf "ratios (nginx time / program time, >1: program faster): upload %.2f, download %.2f, range %.2f\n", a/b, c/d, e/f }'
echo "program RSS: ${rss_before} KiB before the uploads, peak ${hwm_after} KiB after the three -F uploads" \
  "(growth $((hwm_after - rss_before)) KiB; peak at start ${hwm_before} KiB), peak ${hwm_end} KiB at the end"
