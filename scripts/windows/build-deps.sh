#!/usr/bin/env bash
# Builds OpenSSL 3 and nghttp2 for 64-bit Windows (MinGW-w64, static) from Debian's own source
# packages, so the Windows program carries the same patched sources as the Linux one. Prints the
# folder that holds include/ and lib/. The result is cached under ~/.cache, keyed by the source
# versions, the compiler and this recipe; a second run with the same key only prints the folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${RAVO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravo/windows}
jobs=${RAVO_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
mkdir -p "$cache_root"

# A private apt configuration with the deb-src entries of the system's own suites: the machine's
# apt set-up stays as it is.
apt_dir=$cache_root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
system_sources=/etc/apt/sources.list.d/debian.sources
if [[ -f $system_sources ]]; then
  sed 's/^Types: deb$/Types: deb-src/' "$system_sources" >"$apt_dir/sources.list.d/debian-src.sources"
else
  grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt_dir/sources.list.d/debian-src.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)")

# The versions: the ones the Linux build uses when their source is still listed, else the
# newest listed (a pin with RAVO_OPENSSL_VERSION / RAVO_NGHTTP2_VERSION wins).
[[ -f $apt_dir/lists/.updated && -z $(find "$apt_dir/lists/.updated" -mmin +1440) ]] || {
  apt-get "${apt_opts[@]}" -q update >&2 && touch "$apt_dir/lists/.updated"
}
# Candidates, best first: a pin, else the installed version if its source is listed, then every
# listed version newest first (the newest in the security suite is sometimes not downloadable).
candidates() {  # source-package binary-package pin
  if [[ -n $3 ]]; then echo "$3"; return; fi
  local listed installed
  listed=$(apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -Vru)
  installed=$(dpkg-query -W -f='${Version}' "$2" 2>/dev/null || true)
  if grep -qxF "$installed" <<<"$listed"; then echo "$installed"; fi
  grep -vxF "$installed" <<<"$listed"
}
mapfile -t openssl_candidates < <(candidates openssl libssl-dev "${RAVO_OPENSSL_VERSION:-}")
mapfile -t nghttp2_candidates < <(candidates nghttp2 libnghttp2-dev "${RAVO_NGHTTP2_VERSION:-}")
compiler=$($triplet-g++-posix -dumpfullversion)-$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
# The files' contents only, so that every checkout of the same recipe shares one cache.
recipe=$(cat "$0" "$here/../../cmake/mingw-w64.cmake" | sha256sum | cut -c1-16)
prefix_for() { echo "$cache_root/deps-openssl-$1_nghttp2-$2_gcc-${compiler}_$recipe"; }

for o in "${openssl_candidates[@]}"; do
  for n in "${nghttp2_candidates[@]}"; do
    if [[ -f $(prefix_for "$o" "$n")/.complete ]]; then
      prefix_for "$o" "$n"
      exit 0
    fi
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch_source() {  # package candidates...; prints the version fetched
  local package=$1 version
  shift
  for version in "$@"; do
    if (cd "$work" && apt-get "${apt_opts[@]}" -q source --download-only "$package=$version" >&2); then
      echo "$version"
      return 0
    fi
    rm -f "$work/${package}_"*
    echo "the source of $package $version is not downloadable; trying the next" >&2
  done
  echo "no source of $package could be downloaded; pin one with RAVO_${package^^}_VERSION" >&2
  return 1
}
openssl_version=$(fetch_source openssl "${openssl_candidates[@]}")
nghttp2_version=$(fetch_source nghttp2 "${nghttp2_candidates[@]}")
prefix=$(prefix_for "$openssl_version" "$nghttp2_version")
echo "building OpenSSL $openssl_version and nghttp2 $nghttp2_version for Windows" >&2
# dpkg-source applies Debian's patches (the security fixes among them).
(cd "$work" && dpkg-source -x openssl_*.dsc openssl-src >&2 && dpkg-source -x nghttp2_*.dsc nghttp2-src >&2)

stage=$work/stage
# The program never reads an OpenSSL configuration or module folder (it is built without the
# automatic configuration load and initialised without one); the folders compiled in still
# point where an ordinary user can create nothing, so no file planted there can be picked up.
harmless_dir="C:/Windows/System32/ravo-no-openssl"
(
  cd "$work/openssl-src"
  perl Configure mingw64 --cross-compile-prefix=$triplet- CC=gcc-posix CXX=g++-posix \
    no-shared no-tests no-autoload-config no-engine no-module \
    --prefix="$harmless_dir" --openssldir=ssl --libdir=lib >&2
  make -j"$jobs" build_libs >&2
  make install_dev DESTDIR="$stage/" >&2
)
mkdir -p "$prefix"
cp -a "$stage/$harmless_dir/include" "$stage/$harmless_dir/lib" "$prefix/"

cmake -S "$work/nghttp2-src" -B "$work/nghttp2-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON \
  -DENABLE_SHARED_LIB=OFF -DENABLE_DOC=OFF -DHAVE_CLOCK_GETTIME=0 >&2
cmake --build "$work/nghttp2-build" -j"$jobs" >&2
cmake --install "$work/nghttp2-build" >&2

touch "$prefix/.complete"
echo "$prefix"
