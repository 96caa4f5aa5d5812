#!/bin/sh
# The whole Windows program under Wine, with the Turkish code page and a data folder under a
# Turkish user name, in a network namespace of its own: the first start in the tray answers
# ping, takes an upload and a text, serves HTTPS with HTTP/2, takes folders sent whole
# (program_folders.sh); a second ravo.exe hands over two paths with Turkish letters; the history
# survives the end of the session; a second start opens the first instance's PC view (through a
# stand-in browser that records its arguments).
# A second run cleans up stale temporary files, saves, serves and deletes a file in a save folder
# past MAX_PATH and ends through "Çıkış" in the tray menu.
#   program_smoke.sh RAVO_EXE STAND_IN_EXE END_SESSION_EXE RUN_WITH_ENV_EXE TRAY_EXIT_EXE
set -eu${RAVO_TRACE:+x}
if [ -z "${RAVO_IN_NETNS:-}" ]; then
  RAVO_IN_NETNS=1 exec unshare -n xvfb-run -a sh "$0" "$@"
fi
exe=$1
stand_in=$2
end_session=$3
run_with_env=$4
tray_exit=$5
ip link set lo up

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ravo-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
wine=/usr/lib/wine/wine64
work=$(mktemp -d "${TMPDIR:-/tmp}/ravo-smoke.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [ ! -f "$data/ravo.log" ] || { echo "ravo.log:"; cat "$data/ravo.log"; }
  exit 1
}

$wine wineboot -i >/dev/null 2>&1
$wine reg add 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP /d 1254 /f >/dev/null
$wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe' \
  /ve /d 'C:\stand-in.exe' /f >/dev/null
wineserver -w
# Linux file names in UTF-8 (the machine may lack a Turkish locale); Windows code page 1254.
export LANG=C.UTF-8

drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/Ravo"
cp "$exe" "$drive_c/Ravo/ravo.exe"
cp "$stand_in" "$drive_c/stand-in.exe"
cp "$run_with_env" "$drive_c/run-with-env.exe"
cp "$end_session" "$drive_c/end-session.exe"
cp "$tray_exit" "$drive_c/tray-exit.exe"
roaming='C:\users\Ağaç Üzüm Şişe\AppData\Roaming'
data="$drive_c/users/Ağaç Üzüm Şişe/AppData/Roaming/Ravo"
save="$drive_c/users/Ağaç Üzüm Şişe/Kayıtlar"
mkdir -p "$data"
export RAVO_STAND_IN_LOG='C:\stand-in.log'
# Set up before: no firewall question, no Send To run.
cat >"$data/config.json" <<JSON
{"token": "abcdefghjkmn", "saveDir": "C:\\\\users\\\\Ağaç Üzüm Şişe\\\\Kayıtlar",
 "firewallFor": "declined:C:\\\\Ravo\\\\ravo.exe", "sendToDone": "C:\\\\Ravo\\\\ravo.exe",
 "firstRunDone": true}
JSON
# Wine sets APPDATA for the processes it starts from Linux: a small launcher sets ours.
ravo() {
  $wine 'C:\run-with-env.exe' "APPDATA=$roaming" 'C:\Ravo\ravo.exe' "$@"
}

ravo --tray &
url=http://127.0.0.1:8775
for _ in $(seq 1 60); do
  curl -s -m 1 "$url/api/ping" >"$work/ping" 2>/dev/null && break
  sleep 0.5
done
grep -q '"app":"ravo"' "$work/ping" || fail "no answer to /api/ping: $(cat "$work/ping")"
echo "ping: $(cat "$work/ping")"
key=k=abcdefghjkmn

printf 'merhaba\r\n' >"$work/Özet ğüşıöç İ 😀.txt"
curl -s -f -F "f=@$work/Özet ğüşıöç İ 😀.txt" -F "f=@$work/Özet ğüşıöç İ 😀.txt;filename=nul.txt" \
  "$url/api/upload?to=pc&$key" >"$work/upload" || fail "upload: $(cat "$work/upload")"
[ -f "$save/Gelenler/Özet ğüşıöç İ 😀.txt" ] || fail "the upload is not in Gelenler: $(ls "$save/Gelenler")"
ls "$save/Gelenler" | grep -qi "^_nul\|^nul_" || fail "nul.txt was not saved under a usable name: $(ls "$save/Gelenler"; cat "$work/upload")"
# Wine has no alternate data streams: the Zone.Identifier stream shows as a file of that name.
printf '[ZoneTransfer]\r\nZoneId=3\r\n' | cmp -s - "$save/Gelenler/Özet ğüşıöç İ 😀.txt:Zone.Identifier" ||
  fail "the received file is not marked as coming from elsewhere"
first_id=$(sed -n 's/.*"ids":\["\([^"]*\)".*/\1/p' "$work/upload")
curl -s -f "$url/f/$first_id?$key" >"$work/served" || fail "the received file is not served"
cmp -s "$work/Özet ğüşıöç İ 😀.txt" "$work/served" || fail "the received file is served wrong"
curl -s -f -H 'Content-Type: application/json' -d '{"text":"şeker ğ","to":"phone"}' \
  "$url/api/text?$key" >/dev/null || fail "text"

https=$(curl -s -k --http2 -o /dev/null -w '%{http_version}' "https://127.0.0.1:8776/api/ping")
[ "$https" = 2 ] || fail "HTTPS with HTTP/2: $https"
# Many TLS records each way through the completion-based socket calls: an upload over HTTPS/1.1,
# served back over both HTTPS protocols.
head -c 3000000 /dev/urandom >"$work/bulk.bin"
curl -s -f -k --http1.1 -F "f=@$work/bulk.bin" "https://127.0.0.1:8776/api/upload?to=pc&$key" \
  >"$work/upload-tls" || fail "upload over HTTPS/1.1: $(cat "$work/upload-tls")"
bulk_id=$(sed -n 's/.*"ids":\["\([^"]*\)".*/\1/p' "$work/upload-tls")
for protocol in --http1.1 --http2; do
  curl -s -f -k $protocol "https://127.0.0.1:8776/f/$bulk_id?$key" >"$work/served-tls" ||
    fail "download over HTTPS ($protocol)"
  cmp -s "$work/bulk.bin" "$work/served-tls" || fail "the file is served wrong over HTTPS ($protocol)"
done

. "$(dirname "$0")/program_folders.sh"

mkdir -p "$drive_c/Belgeler"
printf a >"$drive_c/Belgeler/Çiçek ş.txt"
printf b >"$drive_c/Belgeler/Ilık İğne.txt"
ravo --send 'C:\Belgeler\Çiçek ş.txt' 'C:\Belgeler\Ilık İğne.txt'
for _ in $(seq 1 20); do
  curl -s "$url/api/state?$key" >"$work/state"
  grep -q "Ilık İğne.txt" "$work/state" && break
  sleep 0.5
done
for name in "Çiçek ş.txt" "Ilık İğne.txt" "şeker ğ"; do
  grep -q "$name" "$work/state" || fail "$name is not in the state: $(cat "$work/state")"
done

# A second start opens the running instance's PC view and ends.
ravo
for _ in $(seq 1 20); do
  [ -s "$drive_c/stand-in.log" ] && break
  sleep 0.5
done
grep -q -- '--app="http://127.0.0.1:8775/?pc=1&o=[a-z0-9]*" --window-size=1180,840' \
  "$drive_c/stand-in.log" || fail "the PC view was not opened: $(cat "$drive_c/stand-in.log" 2>&1)"

# The end of the session: the history is written before the process goes.
$wine "C:\\end-session.exe" RavoTray
for _ in $(seq 1 20); do
  curl -s -m 1 "$url/api/ping" >/dev/null 2>&1 || break
  sleep 0.5
done
grep -q "Çiçek ş.txt" "$data/items.json" || fail "the history was not written: $(cat "$data/items.json")"
wait

# A save folder past MAX_PATH (Wine does not enforce the limit: this shows the extended form
# works, not that the plain one would fail). A file for the phone is saved, served and deleted.
part="Uzun klasör $(printf 'x%.0s' $(seq 1 100))"
long_save="C:\\users\\Ağaç Üzüm Şişe\\$part\\$part\\$part"
long_linux="$drive_c/users/Ağaç Üzüm Şişe/$part/$part/$part"
[ ${#long_save} -gt 300 ] || fail "the long save folder is only ${#long_save} characters"
LONG_SAVE=$long_save python3 -c '
import json, os, sys
config = json.load(open(sys.argv[1], encoding="utf-8"))
config["saveDir"] = os.environ["LONG_SAVE"]
json.dump(config, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
' "$data/config.json"
# Temporary files a crash left there: the start removes the stale one, keeps the recent one.
mkdir -p "$long_linux/Giden"
touch -d '3 hours ago' "$long_linux/Giden/.ravo-part-stale"
touch "$long_linux/Giden/.ravo-part-recent"
ravo --tray &
ravo_pid=$!
for _ in $(seq 1 60); do
  curl -s -m 1 "$url/api/ping" >/dev/null 2>&1 && break
  sleep 0.5
done
[ ! -e "$long_linux/Giden/.ravo-part-stale" ] || fail "a stale temporary file stayed"
[ -e "$long_linux/Giden/.ravo-part-recent" ] || fail "a recent temporary file was removed"
printf 'uzun yol\n' >"$work/Uzun ş.txt"
curl -s -f -F "f=@$work/Uzun ş.txt" "$url/api/upload?to=phone&$key" >"$work/upload" ||
  fail "upload into the long save folder: $(cat "$work/upload")"
long_id=$(sed -n 's/.*"ids":\["\([^"]*\)".*/\1/p' "$work/upload")
cmp -s "$work/Uzun ş.txt" "$long_linux/Giden/Uzun ş.txt" ||
  fail "the file is not in the long save folder: $(ls "$long_linux/Giden" 2>&1)"
curl -s -f "$url/f/$long_id?$key" >"$work/served" || fail "the file in the long save folder is not served"
cmp -s "$work/Uzun ş.txt" "$work/served" || fail "the file in the long save folder is served wrong"
curl -s -f -H 'Content-Type: application/json' -d "{\"id\":\"$long_id\"}" \
  "$url/api/delete?$key" >/dev/null || fail "delete"
# (Wine keeps the Zone.Identifier stream as a file of its own, which stays.)
for _ in $(seq 1 20); do
  [ -e "$long_linux/Giden/Uzun ş.txt" ] || break
  sleep 0.25
done
[ ! -e "$long_linux/Giden/Uzun ş.txt" ] || fail "the deleted file stayed"

# "Çıkış" in the tray menu: the history is written and the process ends with status 0.
curl -s -f -H 'Content-Type: application/json' -d '{"text":"çıkmadan önce","to":"phone"}' \
  "$url/api/text?$key" >/dev/null || fail "text before the exit"
$wine "C:\\tray-exit.exe" RavoTray || fail "the tray menu could not be used ($?)"
for _ in $(seq 1 20); do
  curl -s -m 1 "$url/api/ping" >/dev/null 2>&1 || break
  sleep 0.5
done
! curl -s -m 1 "$url/api/ping" >/dev/null 2>&1 || fail "Exit in the tray menu did not end the program"
status=0
wait "$ravo_pid" || status=$?
[ "$status" = 0 ] || fail "Exit in the tray menu ended the program with status $status"
grep -q "çıkmadan önce" "$data/items.json" || fail "Exit did not write the history: $(cat "$data/items.json")"
echo "the Windows program passed"
