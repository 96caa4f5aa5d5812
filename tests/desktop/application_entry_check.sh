#!/bin/sh
# The application menu entry validates, and the icon it names exists in every hicolor size as a
# PNG of exactly that size.
set -eu
dir="$1/packaging/linux"
desktop-file-validate "$dir/ravo.desktop"
grep -qx 'Icon=ravo' "$dir/ravo.desktop"
# An entry that lists MIME types joins "Open with" lists; this one must not.
! grep -q '^MimeType=' "$dir/ravo.desktop"
for size in 16 24 32 48 64 128 256 512; do
  png="$dir/icons/hicolor/${size}x${size}/apps/ravo.png"
  # Width and height are the big-endian words at bytes 16 and 20 of the IHDR chunk.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$(head -c4 "$png" | od -An -c | tr -d ' ')" = "211PNG" ] || { echo "$png: no PNG"; exit 1; }
  [ "$dims" = "${size}x${size}" ] || { echo "$png: $dims"; exit 1; }
done
