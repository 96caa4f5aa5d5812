#!/bin/sh
# Resolves NAME with a private D-Bus and avahi-daemon inside network namespace NS and prints
# avahi-resolve-host-name's answer. Both daemons are stopped before the script ends.
#   avahi_resolve.sh NS NAME
set -eu
ns=$1
name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The system bus configuration, made private: own socket, no activation, relative includes fixed.
sed -e 's#<user>messagebus</user>#<user>root</user>#' \
    -e 's#<pidfile>[^<]*</pidfile>##' \
    -e "s#<listen>[^<]*</listen>#<listen>unix:path=$work/bus</listen>#" \
    -e 's#<includedir>system.d</includedir>#<includedir>/usr/share/dbus-1/system.d</includedir>#' \
    -e 's#<standard_system_servicedirs/>##' \
    /usr/share/dbus-1/system.conf > "$work/bus.conf"
cat > "$work/avahi.conf" <<'CONF'
[server]
use-ipv4=yes
use-ipv6=no
[publish]
disable-publishing=yes
[wide-area]
enable-wide-area=no
CONF

mkdir -p /run/avahi-daemon
# A mount namespace of its own gives this avahi-daemon its own pid file folder.
ip netns exec "$ns" unshare -m sh -eu -c '
  work=$1
  name=$2
  mount -t tmpfs tmpfs /run/avahi-daemon
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
  dbus=$(dbus-daemon --config-file="$work/bus.conf" --fork --print-pid)
  avahi-daemon --no-chroot --no-drop-root --no-rlimits -f "$work/avahi.conf" -D
  stop() {
    [ -f /run/avahi-daemon/pid ] && kill "$(cat /run/avahi-daemon/pid)" 2>/dev/null || true
    kill "$dbus" 2>/dev/null || true
  }
  trap stop EXIT
  tries=0
  until avahi-daemon -c; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "avahi-daemon did not start" >&2; exit 1; }
    sleep 0.1
  done
  timeout 10 avahi-resolve-host-name -4 "$name"
' avahi "$work" "$name"
