#!/bin/sh
# The Windows installer under Wine, in a fresh prefix and a network namespace of its own:
# a silent install, the program answering from where it was put, an install over the running
# program that keeps its history and starts it again, and a silent uninstall that removes the
# program, its entries and the autostart value but keeps the data folder.
#   sh tests/win32/installer_check.sh build/packages/ravo-X-setup.exe X
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${RAVO_NETNS:-}" ]; then
  RAVO_NETNS=1 exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh sh "$0" "$@"
fi
if [ -z "${WINEPREFIX:-}" ]; then
  exec sh "$here/run_under_wine.sh" --shell "$0" "$@"
fi
setup=$(realpath "$1")
version=$2
fail() {
  echo "installer check: $*" >&2
  exit 1
}
winpath() { winepath -u "$($wine cmd /c echo "$1" 2>/dev/null | tr -d '\r"')" 2>/dev/null; }
regQuery() { $wine reg query "$@" >/dev/null 2>&1; }
ping() { curl -s --max-time 2 http://127.0.0.1:8775/api/ping | grep -q '"app":"ravo"'; }
waitFor() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.2; done
  return 1
}

uninstallKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravo'
$wine "$setup" /S
program=$(winpath '%LOCALAPPDATA%\Programs\Ravo')
data=$(winpath '%APPDATA%\Ravo')
menu=$(winpath '%APPDATA%\Microsoft\Windows\Start Menu\Programs')
[ -f "$program/ravo.exe" ] || fail "no ravo.exe in $program"
[ -f "$program/uninstall.exe" ] || fail "no uninstaller"
[ -f "$menu/Ravo.lnk" ] || fail "no Start menu entry"
$wine reg query "$uninstallKey" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fail "the uninstall key does not name version $version"
regQuery "$uninstallKey" /v UninstallString || fail "no uninstall command"
[ "$($wine "$program/ravo.exe" --version 2>/dev/null)" = "Ravo $version" ] ||
  fail "the windowed program does not print its version to a pipe"

# The first-run questions (firewall, autostart) would wait for a click that never comes.
mkdir -p "$data"
windowsExe=$(winepath -w "$program/ravo.exe" 2>/dev/null | sed 's/\\/\\\\/g')
printf '{"firstRunDone": true, "firewallFor": "%s"}' "$windowsExe" >"$data/config.json"
$wine "$program/ravo.exe" --tray >/dev/null 2>&1 &
waitFor ping || fail "the installed program does not answer /api/ping"
key=$(sed -n 's/.*"token": "\([a-z0-9]*\)".*/\1/p' "$data/config.json")
curl -s --max-time 5 -d '{"text":"kurulumdan önce"}' "http://127.0.0.1:8775/api/text?k=$key" >/dev/null

# Over the running program: it is ended first (history written) and started again afterwards.
$wine "$setup" /S
waitFor ping || fail "the program was not started again after the upgrade"
curl -s --max-time 5 "http://127.0.0.1:8775/api/state?k=$key" | grep -q 'kurulumdan önce' ||
  fail "the history did not survive the upgrade"

# What the program's own set-up leaves (Wine has no PowerShell to make the Send To shortcut).
$wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Ravo /d "\"$windowsExe\" --tray" /f \
  >/dev/null 2>&1
sendTo=$(winpath '%APPDATA%\Microsoft\Windows\SendTo')
mkdir -p "$sendTo"
: >"$sendTo/iPhone'a Gönder.lnk"
# "_?=" runs the uninstaller in place, so this waits for it.
$wine "$program/uninstall.exe" /S "_?=$(winepath -w "$program" 2>/dev/null)"
sleep 1
! ping || fail "the program still runs after the uninstall"
[ ! -e "$program/ravo.exe" ] || fail "ravo.exe is left behind"
[ ! -e "$menu/Ravo.lnk" ] || fail "the Start menu entry is left behind"
! regQuery "$uninstallKey" || fail "the uninstall key is left behind"
! regQuery 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Ravo ||
  fail "the autostart value is left behind"
[ ! -e "$sendTo/iPhone'a Gönder.lnk" ] ||
  fail "the Send To shortcut is left behind"
[ -f "$data/config.json" ] || fail "the data folder was not kept"
echo "installer check: install, upgrade over the running program and uninstall behave"
