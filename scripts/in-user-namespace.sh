#!/bin/sh
# Runs a command as root of a user namespace of its own, with its own network and mount
# namespaces and its own /run: there a normal user may make the network namespaces (ip netns
# among them) and mounts that the tests make, without root or sudo. Root runs the command as
# it is.
#   scripts/in-user-namespace.sh COMMAND [ARGUMENT...]
set -eu
if [ "$(id -u)" -eq 0 ]; then exec "$@"; fi
if ! unshare -r -n -m true 2>/dev/null; then
  echo "This system does not let a normal user make user namespaces (unshare -r): run the tests as root." >&2
  exit 1
fi
exec unshare -r -n -m env -u XDG_RUNTIME_DIR sh -c 'mount -t tmpfs -o mode=755 tmpfs /run && ip link set lo up && exec "$@"' sh "$@"
