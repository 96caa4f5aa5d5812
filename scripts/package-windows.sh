#!/usr/bin/env bash
# Builds the Windows installer and the portable zip from the cross-built ravo.exe, each with its
# SHA-256 file, in build/packages/:
#   ravo-<version>-setup.exe   per-user install (no administrator rights), Turkish texts
#   ravo-<version>-portable.zip  ravo.exe, the licenses and a short read-me
# With --test, the installer is also tried under Wine (tests/win32/installer_check.sh).
#   scripts/package-windows.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
scripts/build-windows.sh

version=$(sed -n 's/^project(ravo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=build/packages
mkdir -p "$out"
exe=build/windows/ravo.exe
size_kb=$(( ($(stat -c %s "$exe") + 1023) / 1024 ))

setup=ravo-$version-setup.exe
makensis -V2 -DVERSION="$version" -DEXE="$PWD/$exe" -DOUT="$PWD/$out/$setup" \
  -DICON="$PWD/web/icons/favicon.ico" -DLICENSE="$PWD/LICENSE" \
  -DNOTICES="$PWD/THIRD-PARTY-NOTICES" -DSIZE_KB="$size_kb" packaging/windows/ravo.nsi

portable=ravo-$version-portable.zip
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$exe" "$stage/ravo.exe"
cp LICENSE "$stage/LICENSE.txt"
cp THIRD-PARTY-NOTICES "$stage/THIRD-PARTY-NOTICES.txt"
cp packaging/windows/BENIOKU.txt "$stage/BENIOKU.txt"
# Windows' own tools read these as text: CR LF line ends.
sed -i 's/$/\r/' "$stage"/*.txt
rm -f "$out/$portable"
(cd "$stage" && zip -q -X "$OLDPWD/$out/$portable" ravo.exe BENIOKU.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)

(cd "$out" && sha256sum "$setup" >"$setup.sha256" && sha256sum "$portable" >"$portable.sha256")
if [[ "${1:-}" == "--test" ]]; then
  sh tests/win32/installer_check.sh "$out/$setup" "$version"
fi
echo "$out/$setup"
echo "$out/$portable"
