#!/usr/bin/env bash
# Proves the README's set-up on a fresh Debian 12 machine made here with debootstrap (bookworm
# with its updates and security suites, plus git and ca-certificates): a clone of the current
# commit runs the run command's install and build steps with the network, starts Ravo in a
# network namespace of its own (checking the address line and /api/ping), then runs
# scripts/test.sh with no standard input. Prints each step's time and the first failure.
# A local check for root; too heavy for CI.
#   scripts/fresh-check.sh [--as-user] [FOLDER]
# --as-user  then runs scripts/test.sh once more as a normal user of that machine (no sudo)
# FOLDER     where the machine is kept (mode 0700; default: the temporary folder's
#            ravo-fresh-debian12). The debootstrap is made once and reused; each run works on an
#            overlay of it, so that every run starts from the same fresh machine.
# The host's apt mirrors and proxies, its npm registry, its name resolution and its extra CA
# certificates are copied in, so that the registries are reached the same way; nothing else is
# (no credentials). Everything runs in mount and PID namespaces of this script's own: no mount
# and no process outlives it, however it ends.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
as_user=false
folder=""
for arg; do
  case $arg in
    --as-user) as_user=true ;;
    -*) echo "usage: scripts/fresh-check.sh [--as-user] [FOLDER]" >&2; exit 2 ;;
    *) folder=$arg ;;
  esac
done
folder=$(realpath -m "${folder:-${TMPDIR:-/tmp}/ravo-fresh-debian12}")

if [[ -z ${RAVO_FRESH_CHECK_NS:-} ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "scripts/fresh-check.sh needs root (debootstrap, mounts, namespaces): run it with sudo." >&2
    exit 1
  fi
  command -v debootstrap >/dev/null || "$repo/scripts/install-deps.sh" --fresh-check
  exec env RAVO_FRESH_CHECK_NS=1 unshare --mount --propagation private --pid --fork --mount-proc \
    "$0" "$@"
fi

commit=$(git -C "$repo" rev-parse HEAD)
base=$folder/base
machine=$folder/machine
logs=$folder/logs
src="/root/src/ravo clone" # a space in the path, as some users have
mkdir -p -m 0700 "$folder"
chmod 0700 "$folder"

cleanup() {
  local root
  for root in "$machine" "$base"; do
    if mountpoint -q "$root"; then umount -R "$root"; fi
  done
}
trap cleanup EXIT

# The host's URI of a Debian archive (debian, debian-security), else deb.debian.org's.
host_archive() {
  local uri
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
    2>/dev/null | grep -v '^[[:space:]]*#' | grep -oE "https?://[^ ]+/$1/?( |\$)" | head -n1 | tr -d ' ')
  echo "${uri:-http://deb.debian.org/$1}"
}
debian=$(host_archive debian)
security=$(host_archive debian-security)

# Proxies without credentials in them, for apt, npm and the environment.
no_credentials() { grep -v '@' || true; }
proxies=()
for name in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  value=${!name:-}
  [[ -z $value || $value == *@* ]] || proxies+=("$name=$value")
done

write_settings() {
  local root=$1
  cat >"$root/etc/apt/sources.list" <<EOF
deb $debian bookworm main
deb $debian bookworm-updates main
deb $security bookworm-security main
EOF
  apt-config dump | grep -E '^Acquire::(https?|ftp)::Proxy|^Acquire::Check-(Valid-Until|Date) ' |
    no_credentials >"$root/etc/apt/apt.conf.d/50host-mirror"
  cp --remove-destination /etc/resolv.conf /etc/hosts "$root/etc/"
  mkdir -p "$root/usr/local/share/ca-certificates"
  find /usr/local/share/ca-certificates -maxdepth 1 -name '*.crt' -exec cp {} "$root/usr/local/share/ca-certificates/" \;
  : >"$root/etc/npmrc"
  if command -v npm >/dev/null; then
    for key in registry proxy https-proxy noproxy; do
      value=$(npm config get "$key" 2>/dev/null || true)
      [[ -z $value || $value == null || $value == undefined ]] || echo "$key=$value"
    done | no_credentials >"$root/etc/npmrc"
  fi
}

# Mounts what a running system has under ROOT; its / becomes a mount point, which network
# namespaces and private mounts inside need.
mount_system() {
  local root=$1
  mountpoint -q "$root" || mount --bind "$root" "$root"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  # Nodes that everyone may write on a fresh machine, should the host have narrowed them (apt's
  # sandbox fails on a /dev/null that only root may write).
  local node name major minor
  for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    if [[ $(stat -c %a "/dev/$name") != 666 ]]; then
      [[ -e $folder/dev-$name ]] || mknod -m 666 "$folder/dev-$name" c "$major" "$minor"
      mount --bind "$folder/dev-$name" "$root/dev/$name"
    fi
  done
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --bind /proc "$root/proc"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
}

# Runs a command as root inside ROOT with a clean environment. pivot_root rather than chroot:
# a chrooted process may not make user namespaces, which a normal user's tests do.
enter() {
  local root=$1 node
  shift
  # Package scripts run as root here have been seen to narrow /dev/null again: widen it anew.
  for node in "$folder"/dev-*; do [[ ! -e $node ]] || chmod 666 "$node"; done
  unshare --mount --propagation private -- env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TERM=dumb ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    "${proxies[@]}" /bin/sh -c \
    'cd "$0" && mkdir -p .old-root && pivot_root . .old-root && cd / && umount -l /.old-root &&
     rmdir /.old-root && exec "$@"' "$root" "$@"
}

# The first line of a log that tells what failed: test runners' markers first, then errors.
first_failure() {
  local pattern
  for pattern in '\[  FAILED  \]|\*\*\*Failed|\(Failed\)|^not ok|^FAILED:' '[Ee]rror|[Ff]ailed|FAILED'; do
    grep -m1 -E "$pattern" "$1" && return
  done
  tail -n 5 "$1"
}

summary=()
step() {
  local name=$1 start=$SECONDS log
  log=$logs/$(printf %s "$1" | tr -cs 'a-zA-Z0-9.' '-').log
  shift
  printf '%-28s' "$name"
  if "$@" >"$log" 2>&1 </dev/null; then
    echo "ok in $((SECONDS - start)) s"
    summary+=("$name $((SECONDS - start)) s")
  else
    echo "FAILED after $((SECONDS - start)) s; the first failure ($log):"
    first_failure "$log"
    exit 1
  fi
}

make_base() {
  rm -rf "$base"
  debootstrap --include=git,ca-certificates bookworm "$base" "$debian"
  write_settings "$base"
  mount_system "$base"
  enter "$base" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get -y -q dist-upgrade && apt-get clean'
  umount -R "$base"
  touch "$folder/base.ready"
}

make_machine() {
  rm -rf "$folder/upper" "$folder/work"
  mkdir -p "$folder/upper" "$folder/work" "$machine"
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$folder/upper,workdir=$folder/work" "$machine"
  write_settings "$machine"
  mount_system "$machine"
  enter "$machine" update-ca-certificates
  mkdir -p "$machine$(dirname "$src")"
  git clone --quiet --no-checkout "$repo" "$machine$src"
  git -C "$machine$src" checkout --quiet --detach "$commit"
}

start_and_ping() {
  enter "$machine" unshare -n sh -eu -c '
    ip link set lo up
    cd "$1"
    build/release/src/app/ravo >/tmp/ravo.out 2>/tmp/ravo.err &
    pid=$!
    tries=0
    until grep -qF "http://127.0.0.1:8775/?pc=1" /tmp/ravo.out; do
      kill -0 "$pid" 2>/dev/null || { echo "Ravo ended early (failed):"; cat /tmp/ravo.err; exit 1; }
      tries=$((tries + 1))
      [ "$tries" -lt 100 ] || { echo "no address line within 10 s (failed):"; cat /tmp/ravo.out; exit 1; }
      sleep 0.1
    done
    cat /tmp/ravo.out
    ping=$(curl -fsS --max-time 5 http://127.0.0.1:8775/api/ping)
    echo "$ping"
    kill "$pid"
    case $ping in *"\"app\":\"ravo\""*) ;; *) echo "unexpected /api/ping answer (failed)"; exit 1 ;; esac
  ' sh "$src"
}

as_newcomer() {
  local home_src="/home/newcomer/src/ravo clone"
  enter "$machine" sh -eu -c '
    id newcomer >/dev/null 2>&1 || useradd -m -s /bin/bash newcomer
    mkdir -p "$(dirname "$2")"
    git clone --quiet "$1" "$2"
    chown -R newcomer: /home/newcomer/src
  ' sh "$src" "$home_src"
  enter "$machine" runuser -l newcomer -c "cd '$home_src' && scripts/test.sh"
}

echo "checking $commit on a fresh Debian 12 in $folder"
[[ -z $(git -C "$repo" status --porcelain --untracked-files=no) ]] ||
  echo "(uncommitted changes are not part of the check)"
rm -rf "$logs"
mkdir -p "$logs"
total=$SECONDS
if [[ ! -e $folder/base.ready ]]; then step debootstrap make_base; fi
step "machine and clone" make_machine
step "run.sh: install and build" enter "$machine" bash -c 'cd "$1" && scripts/run.sh --build-only' bash "$src"
step "start and /api/ping" start_and_ping
step "test.sh as root" enter "$machine" bash -c 'cd "$1" && scripts/test.sh' bash "$src"
if $as_user; then step "test.sh as a normal user" as_newcomer; fi
echo "passed in $((SECONDS - total)) s: $(IFS=,; echo "${summary[*]}" | sed 's/,/, /g')"
