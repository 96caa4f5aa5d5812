; The Windows installer: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\Ravo, with a Start menu entry and an entry in the installed-apps list.
; An upgrade ends the running Ravo first (its history is written) and starts the new one when
; one was running; the data folder (%APPDATA%\Ravo) is kept. Built by scripts/package-windows.sh:
;   makensis -DVERSION=x.y.z -DEXE=path\to\ravo.exe -DOUT=setup.exe ravo.nsi
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define APP "Ravo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${APP} ${VERSION}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Ravo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} kurulumu"
VIAddVersionKey /LANG=0 "CompanyName" "${APP}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 the Ravo authors"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\ravo.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

Var wasRunning

; "ravo --quit": 0 when a running Ravo ended (its history written), 2 when none was running.
!macro QuitRunning
  StrCpy $wasRunning 0
  ${If} ${FileExists} "$INSTDIR\ravo.exe"
    ExecWait '"$INSTDIR\ravo.exe" --quit' $0
    ${If} $0 == 0
      StrCpy $wasRunning 1
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Ravo 64 bit Windows gerektirir." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "Ravo"
  SetShellVarContext current
  !insertmacro QuitRunning
  SetOutPath "$INSTDIR"
  File "/oname=ravo.exe" "${EXE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Ravo.lnk" "$INSTDIR\ravo.exe" "" "$INSTDIR\ravo.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ravo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  ${If} $wasRunning == 1
    Exec '"$INSTDIR\ravo.exe" --tray'
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ${If} ${FileExists} "$INSTDIR\ravo.exe"
    ExecWait '"$INSTDIR\ravo.exe" --quit'
  ${EndIf}

  ; The firewall rules Ravo added ("Ravo"), removed elevated, and only when there are any:
  ; listing them needs no rights.
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall show rule name="Ravo"'
  Pop $0
  ${If} $0 == 0
    ExecShellWait "runas" "$INSTDIR\ravo.exe" "--firewall-remove" SW_HIDE
  ${EndIf}

  DeleteRegValue HKCU "${RUN_KEY}" "Ravo"
  Delete "$APPDATA\Microsoft\Windows\SendTo\iPhone'a Gönder.lnk"
  Delete "$SMPROGRAMS\Ravo.lnk"
  Delete "$INSTDIR\ravo.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Keeping the data folder is the default (and what a silent uninstall does).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Ravo'nun verileri (eşleştirme anahtarı, geçmiş, sertifika yetkilisi) silinsin mi?$\n$\n$APPDATA\Ravo" \
    /SD IDNO IDNO keep
    RMDir /r "$APPDATA\Ravo"
  keep:
  MessageBox MB_ICONINFORMATION \
    "Telefonunuz Ravo'nun sertifika yetkilisine güvenmeyi sürdürür. Kaldırmak için iPhone'da Ayarlar → Genel → VPN ve Aygıt Yönetimi → Ravo profilini, Android'de Ayarlar → Güvenlik → Şifreleme ve kimlik bilgileri → Kullanıcı kimlik bilgileri → Ravo sertifikasını silin." \
    /SD IDOK
SectionEnd
