#!/bin/sh
# The Debian package as built: its files unpacked into a folder of their own, the program's
# version, and a headless start in a network namespace of its own answering "/api/ping".
#   sh tests/packaging/deb_check.sh build/packages/ravo_X_amd64.deb X
set -eu
deb=$(realpath "$1")
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}
dpkg-deb -x "$deb" "$root/pkg"
for file in usr/bin/ravo usr/share/applications/ravo.desktop usr/share/man/man1/ravo.1.gz \
  usr/share/metainfo/app.ravo.Ravo.metainfo.xml usr/share/doc/ravo/copyright \
  usr/share/icons/hicolor/scalable/apps/ravo.svg usr/share/icons/hicolor/512x512/apps/ravo.png \
  usr/share/polkit-1/actions/app.ravo.firewall.policy; do
  [ -e "$root/pkg/$file" ] || fail "missing /$file"
done
dpkg-deb -c "$deb" | grep -q -e 'etc/systemd' -e 'lib/systemd' && fail "the package ships a service"
[ "$("$root/pkg/usr/bin/ravo" --version)" = "Ravo $version" ] || fail "wrong version"

mkdir -p "$root/home"
# Network namespace: nothing the program announces leaves the machine.
unshare -n sh -c '
  ip link set lo up
  HOME=$1/home XDG_DATA_HOME=$1/home/share XDG_CONFIG_HOME=$1/home/config DISPLAY= WAYLAND_DISPLAY= \
    "$1/pkg/usr/bin/ravo" --tray >"$1/out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if curl -s --max-time 1 http://127.0.0.1:8775/api/ping | grep -q "\"app\":\"ravo\""; then
      kill $pid
      wait $pid
      exit 0
    fi
    sleep 0.1
  done
  kill $pid
  exit 1
' sh "$root" || fail "the packaged program does not answer /api/ping: $(cat "$root/out")"
echo "package check: files, version and a headless start behave"
