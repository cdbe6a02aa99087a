; The Windows installer: the 64-bit program and GNU gettext's msgmerge.exe in
; Program Files\Quillmere, a Start menu shortcut, an uninstaller and an entry
; in Apps & Features. script/package-windows defines VERSION, PROGRAM (the
; folder holding Quillmere.exe), MSGMERGE (the folder holding msgmerge.exe and
; its licence files), DOCS (README.txt, THIRD-PARTY.txt), SIZE_KB and
; OUTFILE. /S installs silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere"

Name "Quillmere ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillmere"
Icon "quillmere.ico"
UninstallIcon "quillmere.ico"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The program's own texts and the framework's, for each language it speaks
; besides English.
!macro InstallLanguage LANG
    SetOutPath "$INSTDIR\locale\${LANG}"
    File "${PROGRAM}\locale\${LANG}\quillmere.mo"
    File "${PROGRAM}\locale\${LANG}\wxstd-3.2.mo"
!macroend
!macro UninstallLanguage LANG
    Delete "$INSTDIR\locale\${LANG}\quillmere.mo"
    Delete "$INSTDIR\locale\${LANG}\wxstd-3.2.mo"
    RMDir "$INSTDIR\locale\${LANG}"
!macroend

Section
    SetShellVarContext all
    !insertmacro InstallLanguage de
    !insertmacro InstallLanguage fr
    SetOutPath "$INSTDIR"
    File "${PROGRAM}\Quillmere.exe"
    File "${MSGMERGE}\msgmerge.exe"
    File "${MSGMERGE}\COPYING.txt"
    File "${MSGMERGE}\NOTICE.txt"
    File "${MSGMERGE}\build-msgmerge.sh"
    File "${DOCS}\README.txt"
    File "${DOCS}\THIRD-PARTY.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Quillmere.lnk" "$INSTDIR\Quillmere.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillmere"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Quillmere developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillmere.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What was installed, and nothing else: the users' settings in
; %APPDATA%\Quillmere stay theirs.
Section "Uninstall"
    SetShellVarContext all
    Delete "$INSTDIR\Quillmere.exe"
    Delete "$INSTDIR\msgmerge.exe"
    Delete "$INSTDIR\COPYING.txt"
    Delete "$INSTDIR\NOTICE.txt"
    Delete "$INSTDIR\build-msgmerge.sh"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\THIRD-PARTY.txt"
    !insertmacro UninstallLanguage de
    !insertmacro UninstallLanguage fr
    RMDir "$INSTDIR\locale"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Quillmere.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
