#!/bin/sh
# "Ravo" ends in a back vowel, so every suffix after the apostrophe takes the buffer consonant:
# Ravo'ya, Ravo'yu, Ravo'nun, Ravo'da, Ravo'dan, Ravo'yla, Ravo'ye. Scans the program's sources
# and the built page and service worker (given as further arguments) for any other ending.
# The English possessive of comments ("Ravo's") is no Turkish suffix and passes.
set -eu
export LC_ALL=C.UTF-8
root=$1
shift
bad=$(grep -rnoP "Ravo['\x{2019}](?!(ya|yu|nun|da|dan|yla|ye|s)(?!\p{L}))\p{L}*" \
  "$root/src" "$root/web/src" "$@" || true)
if [ -n "$bad" ]; then
  echo "wrong suffix after Ravo:"
  echo "$bad"
  exit 1
fi
echo "every suffix after Ravo fits the name"
