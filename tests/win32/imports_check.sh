#!/bin/sh
# The exe's import table names only DLLs that Windows always loads from its own folder (known
# DLLs); every other DLL is bound at run time from the system folder.
set -eu
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$dlls"
known="advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll ws2_32.dll"
status=0
for dll in $dlls; do
  case " $known " in
    *" $dll "*) ;;
    *) echo "not a known DLL: $dll"; status=1 ;;
  esac
done
exit $status
