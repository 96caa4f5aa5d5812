# Folders sent whole, against the running program (sourced by program_smoke.sh, which sets url,
# key, work, save, drive_c and fail): paths with Turkish letters and emoji under the Turkish code
# page, one top folder per drop, a level that is a link refused, folders past MAX_PATH, files
# served back, and the folders of deleted files removed once empty.

# upload TO DROP RELPATH NAME BYTES: one multipart file with its drop and relative path.
upload_in_folder() {
  printf '%s' "$5" >"$work/folder file"
  curl -s -w '\n%{http_code}' --form-string "drop=$2" --form-string "relpath=$3" \
    -F "f=@$work/folder file;filename=$4" "$url/api/upload?to=$1&$key"
}
id_of() {
  sed -n 's/.*"ids":\["\([^"]*\)".*/\1/p' "$1"
}
status_of() {
  tail -n 1 "$1"
}

upload_in_folder pc tatil1 "Tatil/gün 1/Özet ş.txt" "Özet ş.txt" "gün bir" >"$work/f1"
[ "$(status_of "$work/f1")" = 200 ] || fail "folder upload: $(cat "$work/f1")"
upload_in_folder pc tatil1 "Tatil/😀 anı/İzmir.txt" "İzmir.txt" "deniz" >"$work/f2"
[ "$(status_of "$work/f2")" = 200 ] || fail "second file of the drop: $(cat "$work/f2")"
upload_in_folder pc tatil2 "Tatil/gün 1/Özet ş.txt" "Özet ş.txt" "ikinci" >"$work/f3"
[ "$(status_of "$work/f3")" = 200 ] || fail "second drop: $(cat "$work/f3")"
incoming="$save/Gelenler"
[ "$(cat "$incoming/Tatil/gün 1/Özet ş.txt")" = "gün bir" ] ||
  fail "the folder was not recreated: $(find "$incoming" | sort)"
[ "$(cat "$incoming/Tatil/😀 anı/İzmir.txt")" = deniz ] ||
  fail "the drop's second file is not in its folder: $(find "$incoming" | sort)"
[ "$(cat "$incoming/Tatil (2)/gün 1/Özet ş.txt")" = ikinci ] ||
  fail "the second drop did not get a folder of its own: $(find "$incoming" | sort)"
curl -s -f -D "$work/f3.head" "$url/f/$(id_of "$work/f3")?dl=1&$key" >"$work/served" ||
  fail "the file of the second drop is not served"
[ "$(cat "$work/served")" = ikinci ] || fail "the file of the second drop is served wrong"
grep -qi "filename\*=UTF-8''%C3%96zet%20%C5%9F.txt" "$work/f3.head" ||
  fail "the file is not offered under its own name: $(cat "$work/f3.head")"
curl -s "$url/api/state?$key" >"$work/state"
grep -q '"rel":"Tatil (2)/gün 1"' "$work/state" || fail "the item has no rel: $(cat "$work/state")"

# A level that is a link. Wine 8 cannot make a junction (FSCTL_SET_REPARSE_POINT and mklink /J
# are not supported); it shows a Unix symbolic link to Windows programs as a reparse point, as a
# junction is shown, so the program meets the same attributes.
mkdir -p "$drive_c/Başka yer"
ln -s "$drive_c/Başka yer" "$incoming/Tatil/bağ"
upload_in_folder pc tatil1 "Tatil/bağ/sızma.txt" "sızma.txt" "dışarı" >"$work/f4"
[ "$(status_of "$work/f4")" = 400 ] || fail "a level that is a link was entered: $(cat "$work/f4")"
grep -q "klasör kullanılamıyor: Tatil/bağ" "$work/f4" || fail "refused with: $(cat "$work/f4")"
[ -z "$(ls -A "$drive_c/Başka yer")" ] || fail "a file went through the link: $(ls -A "$drive_c/Başka yer")"

# Folders past MAX_PATH (Wine does not enforce the limit: this shows the extended form works),
# for the phone, so that deleting the file removes the folders it leaves empty.
level="Derin klasör ğüşiöç 😀 $(printf 'x%.0s' $(seq 1 80))"
deep="Uzun/$level/$level/$level/$level"
upload_in_folder phone uzun1 "$deep/Derin ğ.txt" "Derin ğ.txt" "derin" >"$work/f5"
[ "$(status_of "$work/f5")" = 200 ] || fail "upload into folders past MAX_PATH: $(cat "$work/f5")"
outgoing="$save/Giden"
windows_path="C:\\users\\Ağaç Üzüm Şişe\\Kayıtlar\\Giden\\$deep/Derin ğ.txt"
[ ${#windows_path} -gt 260 ] || fail "the folder path is only ${#windows_path} characters"
[ "$(cat "$outgoing/$deep/Derin ğ.txt")" = derin ] ||
  fail "the file is not in the deep folders: $(find "$outgoing" | sort)"
curl -s -f "$url/f/$(id_of "$work/f5")?$key" >"$work/served" || fail "the deep file is not served"
[ "$(cat "$work/served")" = derin ] || fail "the deep file is served wrong"
# Wine keeps the Zone.Identifier stream as a file of its own; on Windows it goes with the file.
rm -f "$outgoing/$deep/Derin ğ.txt:Zone.Identifier"
curl -s -f -H 'Content-Type: application/json' -d "{\"id\":\"$(id_of "$work/f5")\"}" \
  "$url/api/delete?$key" >/dev/null || fail "delete of the deep file"
for _ in $(seq 1 20); do
  [ -e "$outgoing/Uzun" ] || break
  sleep 0.25
done
[ ! -e "$outgoing/Uzun" ] || fail "the emptied folders stayed: $(find "$outgoing" | sort)"
[ -d "$outgoing" ] || fail "the destination itself was removed"
