#!/bin/bash
# The HTTPS listener beside nginx, in one run, on 127.0.0.1 only: new TLS handshakes per second,
# a 2 GiB download over HTTP/2, a 2 GiB upload over HTTP/2 (and over HTTPS/1.1 for nginx).
# Both servers get the same static ECDSA P-256 certificate, the same file on tmpfs, one worker
# (one I/O thread), and store uploads on the same tmpfs.
#
# usage: bench/h2/run_bench.sh [BENCH_BUILD_FOLDER] [SECONDS_PER_HANDSHAKE_RUN]
#   BENCH_BUILD_FOLDER holds h2_bench_server and h2_handshake_load (build/bench/bench/h2)
# needs: nginx-core, nghttp2-client (h2load), curl, openssl
set -euo pipefail

BIN=${1:-build/bench/bench/h2}
SERVER=$BIN/h2_bench_server
SECONDS_PER_RUN=${2:-10}
OURS_PORT=18601
NGINX_PORT=18602
WORK=$(mktemp -d /dev/shm/ravo-h2-bench-XXXXXX)
NGINX_PID=""
OURS_PID=""
cleanup() {
  [ -n "$OURS_PID" ] && kill "$OURS_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/www" "$WORK/up" "$WORK/nginx-tmp"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$WORK/key.pem" \
  -out "$WORK/cert.pem" -days 7 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
head -c 2G /dev/urandom > "$WORK/www/big.bin"

cat > "$WORK/nginx.conf" <<EOF
user root;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
daemon off;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx-tmp;
  proxy_temp_path $WORK/nginx-tmp;
  fastcgi_temp_path $WORK/nginx-tmp;
  uwsgi_temp_path $WORK/nginx-tmp;
  scgi_temp_path $WORK/nginx-tmp;
  server {
    listen 127.0.0.1:$NGINX_PORT ssl http2;
    ssl_certificate $WORK/cert.pem;
    ssl_certificate_key $WORK/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    root $WORK/www;
    location /up/ {
      root $WORK;
      dav_methods PUT;
      client_max_body_size 0;
      create_full_put_path on;
    }
  }
}
EOF

nginx -c "$WORK/nginx.conf" -p "$WORK" &
NGINX_PID=$!
"$SERVER" $OURS_PORT "$WORK/cert.pem" "$WORK/key.pem" "$WORK/www" 1 &
OURS_PID=$!
for port in $OURS_PORT $NGINX_PORT; do
  for _ in $(seq 50); do curl -s -k -o /dev/null "https://127.0.0.1:$port/" && break || sleep 0.1; done
done
# nginx runs its worker as a child of the master.
NGINX_WORKER=$(pgrep -P "$NGINX_PID" | head -1)

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
# CPU time the process has used, in clock ticks (user + system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
TICKS=$(getconf CLK_TCK)

# Runs "$@" with the server process $1 watched; prints "<wall seconds> <server cpu seconds>".
measure() {
  local pid=$1 before after start end
  shift
  before=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  after=$(cpu_ticks "$pid")
  awk -v s="$start" -v e="$end" -v b="$before" -v a="$after" -v t="$TICKS" \
    'BEGIN { printf "%.2f %.2f", e - s, (a - b) / t }'
}

download() { curl -sS -k --http2 -o /dev/null "https://127.0.0.1:$1/big.bin"; }
upload() {
  curl -sS -k "$3" -o /dev/null -T "$WORK/www/big.bin" "https://127.0.0.1:$1$2"
  rm -f "$WORK/up/"* "$WORK/www/"*.upload
}
handshakes() { "$BIN/h2_handshake_load" "$1" "$SECONDS_PER_RUN" 32 4 > "$WORK/handshakes"; }

echo "# $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rss at start (KiB): ours $(rss_kib $OURS_PID), nginx worker $(rss_kib $NGINX_WORKER)"
echo "each line: wall seconds and server CPU seconds, ours then nginx; three alternating rounds"

download $OURS_PORT  # the page cache holds the file from here on
for round in 1 2 3; do
  a=$(measure $OURS_PID handshakes $OURS_PORT); ah=$(cat "$WORK/handshakes")
  b=$(measure $NGINX_WORKER handshakes $NGINX_PORT); bh=$(cat "$WORK/handshakes")
  echo "handshakes/s  ours $ah ($a)  nginx $bh ($b)"
  echo "h2 download   ours $(measure $OURS_PID download $OURS_PORT)  nginx $(measure $NGINX_WORKER download $NGINX_PORT)"
  echo "h2 upload     ours $(measure $OURS_PID upload $OURS_PORT /big-up --http2)  nginx $(measure $NGINX_WORKER upload $NGINX_PORT /up/big-up --http2)"
  echo "1.1 upload    ours $(measure $OURS_PID upload $OURS_PORT /big-up --http1.1)  nginx $(measure $NGINX_WORKER upload $NGINX_PORT /up/big-up --http1.1)"
done
echo "rss at end (KiB): ours $(rss_kib $OURS_PID) (peak $(peak_kib $OURS_PID)), nginx worker $(rss_kib $NGINX_WORKER) (peak $(peak_kib $NGINX_WORKER))"
