#!/bin/sh
# Runs a command in the graphical session that xvfb-run and dbus-run-session made, with an
# XEmbed tray host beside it; notifications go to the D-Bus activated daemon (dunst).
export NO_AT_BRIDGE=1
trayer --edge bottom --align right --widthtype pixel --width 240 --height 32 \
  --transparent false --tint 0xdddddd >/dev/null 2>&1 &
tray=$!
sleep 1
"$@"
status=$?
kill "$tray" 2>/dev/null
exit $status
