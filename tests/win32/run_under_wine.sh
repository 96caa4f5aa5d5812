#!/bin/sh
# Runs a Windows program under Wine in a fresh prefix of its own, on a virtual X display. With
# --stand-in EXE, a recording stand-in replaces netsh.exe and powershell.exe in the prefix
# (Wine manages no firewall and has no PowerShell). With --shell SCRIPT, runs the shell script
# instead, with WINEPREFIX and $wine (the 64-bit loader) set, for checks of several programs.
set -eu
# Wine's desktop process starts with the prefix and keeps the display it found: all of it runs
# on one virtual display.
if [ -z "${RAVO_UNDER_XVFB:-}" ]; then
  RAVO_UNDER_XVFB=1 exec xvfb-run -a sh "$0" "$@"
fi
stand_in=""
if [ "$1" = "--stand-in" ]; then
  stand_in=$2
  shift 2
fi
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ravo-wine.XXXXXX")
export WINEPREFIX
# No Mono or Gecko download, no desktop files written for the prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
export WINEDEBUG=${WINEDEBUG:--all}
wine=/usr/lib/wine/wine64
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
$wine wineboot -i >/dev/null 2>&1
if [ -n "$stand_in" ]; then
  system32=$WINEPREFIX/drive_c/windows/system32
  cp "$stand_in" "$system32/netsh.exe"
  mkdir -p "$system32/WindowsPowerShell/v1.0"
  cp "$stand_in" "$system32/WindowsPowerShell/v1.0/powershell.exe"
  cp "$stand_in" "$WINEPREFIX/drive_c/stand-in.exe"
  # Wine's own netsh would run in place of the file otherwise.
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n"
fi
if [ "$1" = "--shell" ]; then
  shift
  export wine
  sh "$@"
else
  $wine "$@"
fi
