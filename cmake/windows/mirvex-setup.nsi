; The Windows installer of Mirvex (tools/build-windows.sh --package makes
; it): a per-user installation that needs no administrator's rights, of
; the window, the command line and the user guide, with an entry in the
; Start menu and in the list of installed programs; its uninstaller removes
; exactly what it installed, and the folders it made once they are empty.
;
; makensis is given VERSION (1.0.0.0), BUILD (the build folder) and
; SOURCE (the project's folder), and writes OUTFILE.

; A 64-bit installer for a 64-bit program (it runs where the program does,
; under wine64 too).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Mirvex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirvex"

Name "文件和文件夹同步工具 Mirvex"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mirvex"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${SOURCE}\resources\mirvex.ico"
UninstallIcon "${SOURCE}\resources\mirvex.ico"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "Mirvex"
VIAddVersionKey /LANG=2052 "FileDescription" "Mirvex Setup"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Copyright (C) the Mirvex developers"

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Mirvex"
    ; The current user's Start menu, never all users'.
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${BUILD}\win32ui\mirvex.exe"
    File "${BUILD}\cli\mirvex-cli.exe"
    SetOutPath "$INSTDIR\guide"
    File "${BUILD}\win32ui\guide\index.html"
    File "${BUILD}\win32ui\guide\window.png"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\文件和文件夹同步工具 Mirvex.lnk" "$INSTDIR\mirvex.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "文件和文件夹同步工具 Mirvex"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Mirvex developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mirvex.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; File by file: anything else in these folders (a log the user saved
    ; there, say) stays, and so does its folder.
    Delete "$SMPROGRAMS\文件和文件夹同步工具 Mirvex.lnk"
    Delete "$INSTDIR\mirvex.exe"
    Delete "$INSTDIR\mirvex-cli.exe"
    Delete "$INSTDIR\guide\index.html"
    Delete "$INSTDIR\guide\window.png"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\guide"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
