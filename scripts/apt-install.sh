#!/usr/bin/env bash
# Installs Debian packages unattended without changing what the machine runs: services and
# sockets that the new packages ship (avahi-daemon, nginx, ...) are neither started by the
# install nor enabled for the next boot. Packages already installed keep their state. Runs as
# root; uses sudo otherwise. Used by install-deps.sh and by any script that needs a package.
#   scripts/apt-install.sh PACKAGE...
set -euo pipefail
(($#)) || exit 0
if [[ $(id -u) -ne 0 ]]; then exec sudo -- "$0" "$@"; fi
export LC_ALL=C

installed() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' 2>/dev/null | awk '$1 == "installed" { print $2 }' | sort; }
before=$(installed)

# invoke-rc.d and deb-systemd-invoke ask policy-rc.d before starting anything: 101 forbids it.
policy=/usr/sbin/policy-rc.d
saved=""
if [[ -e $policy ]]; then
  saved=$(mktemp "$policy.XXXXXX")
  mv "$policy" "$saved"
fi
restore() {
  rm -f "$policy"
  [[ -z $saved ]] || mv "$saved" "$policy"
}
trap restore EXIT
printf '#!/bin/sh\n# Written by Ravo'\''s scripts/apt-install.sh for the length of one install.\nexit 101\n' >"$policy"
chmod 755 "$policy"

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "$@" </dev/null

# Packages' postinst scripts enable their services whatever policy-rc.d says: disable those of
# every package this install added, dependencies included.
units=() scripts=()
while read -r package; do
  while read -r file; do
    [[ -f $file ]] || continue
    case $file in
      /etc/init.d/*) scripts+=("${file##*/}") ;;
      *) units+=("${file##*/}") ;;
    esac
  done < <(dpkg -L "$package" | grep -E '^/(usr/)?lib/systemd/system/[^/]+\.(service|socket|timer|path)$|^/etc/init\.d/' || true)
done < <(comm -13 <(echo "$before") <(installed))
if command -v systemctl >/dev/null; then
  enabled=()
  for unit in "${units[@]}"; do
    [[ $(systemctl is-enabled "$unit" 2>/dev/null) == enabled ]] && enabled+=("$unit")
  done
  if ((${#enabled[@]})); then
    echo "keeping off what the new packages would start: ${enabled[*]}"
    systemctl disable --quiet "${enabled[@]}"
  fi
else
  for script in "${scripts[@]}"; do update-rc.d "$script" disable >/dev/null; done
fi
