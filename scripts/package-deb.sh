#!/usr/bin/env bash
# Builds the Debian package build/packages/ravo_<version>_amd64.deb (Debian 12 and later, Ubuntu
# 24.04 and later) with its SHA-256 file, and checks it with lintian, desktop-file-validate and
# appstreamcli. The package enables nothing system-wide: no service, autostart stays a per-user
# choice; removing it removes the firewall rules Ravo added.
# With --test, the packaged program is also unpacked and started: its version, and a headless
# start in a network namespace of its own answering "/api/ping".
#   scripts/package-deb.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package

cmake --preset release >/dev/null
cmake --build --preset release --target ravo

version=$(sed -n 's/^project(ravo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
date=$(git log -1 --format=%cs 2>/dev/null || date -u +%F)
arch=$(dpkg --print-architecture)
name="ravo_${version}_${arch}"
out=build/packages
stage=build/deb/$name
rm -rf "$stage"
mkdir -p "$out" "$stage/DEBIAN"

install -D -m 0755 build/release/src/app/ravo "$stage/usr/bin/ravo"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/ravo"
install -D -m 0644 packaging/linux/ravo.desktop "$stage/usr/share/applications/ravo.desktop"
(cd packaging/linux/icons && find hicolor -type f) | while read -r icon; do
  install -D -m 0644 "packaging/linux/icons/$icon" "$stage/usr/share/icons/$icon"
done
for policy in packaging/linux/*.policy; do
  [[ -e $policy ]] && install -D -m 0644 "$policy" "$stage/usr/share/polkit-1/actions/$(basename "$policy")"
done
sed -e "s/@RAVO_VERSION@/$version/" -e "s/@RAVO_DATE@/$date/" packaging/linux/ravo.metainfo.xml |
  install -D -m 0644 /dev/stdin "$stage/usr/share/metainfo/app.ravo.Ravo.metainfo.xml"
mkdir -p "$stage/usr/share/man/man1" "$stage/usr/share/doc/ravo"
sed -e "s/@RAVO_VERSION@/$version/" -e "s/@RAVO_DATE@/$date/" packaging/linux/ravo.1.in |
  gzip -9n >"$stage/usr/share/man/man1/ravo.1.gz"
chmod 0644 "$stage/usr/share/man/man1/ravo.1.gz"
install -m 0644 packaging/linux/copyright "$stage/usr/share/doc/ravo/copyright"
install -m 0644 THIRD-PARTY-NOTICES "$stage/usr/share/doc/ravo/THIRD-PARTY-NOTICES"
sed -e "s/@RAVO_VERSION@/$version/" \
    -e "s/@RAVO_DATE_RFC2822@/$(date -u -d "$date" -R)/" packaging/linux/changelog.in |
  gzip -9n >"$stage/usr/share/doc/ravo/changelog.gz"
chmod 0644 "$stage/usr/share/doc/ravo/changelog.gz"
install -m 0755 packaging/linux/prerm "$stage/DEBIAN/prerm"

# Dependencies from the libraries the binary links, as Debian computes them.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: ravo\n\nPackage: ravo\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e"$OLDPWD/$stage/usr/bin/ravo" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@RAVO_VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@SIZE@/$size/" packaging/linux/control.in >"$stage/DEBIAN/control"

dpkg-deb --build --root-owner-group -Zxz "$stage" "$out/$name.deb" >/dev/null
(cd "$out" && sha256sum "$name.deb" >"$name.deb.sha256")

desktop-file-validate "$stage/usr/share/applications/ravo.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/app.ravo.Ravo.metainfo.xml" >/dev/null
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$out/$name.deb"
if [[ "${1:-}" == "--test" ]]; then
  sh tests/packaging/deb_check.sh "$out/$name.deb" "$version"
fi
echo "$out/$name.deb"
