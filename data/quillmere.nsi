; The Windows installer: the 64-bit program and GNU gettext's msgmerge.exe in
; Program Files\Quillmere, a Start menu shortcut, an uninstaller and an entry
; in Apps & Features. script/package-windows defines VERSION, PROGRAM (the
; folder holding Quillmere.exe), MSGMERGE (the folder holding msgmerge.exe and
; its licence files), DOCS (README.txt, README.<lang>.txt in each language,
; THIRD-PARTY.txt), SIZE_KB and OUTFILE. /S installs silently. The wizard
; (welcome, folder, progress, finish) and the uninstaller speak English or any
; language of po/LINGUAS that NSIS speaks, after the user's language.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere"

Name "Quillmere ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillmere"
!define MUI_ICON "quillmere.ico"
!define MUI_UNICON "quillmere.ico"
!define MUI_ABORTWARNING
BrandingText "Quillmere ${VERSION}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunQuillmere)"
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsUser
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a user whose language is none of the others,
; which script/installer-languages writes from po/LINGUAS and the catalogs.
!insertmacro MUI_LANGUAGE "English"
# TRANSLATORS: the installer's last page, the box that starts the program.
LangString RunQuillmere ${LANG_ENGLISH} "Run Quillmere"
!include /CHARSET=UTF8 "${LANGUAGES}"

; Started by Explorer, the desktop's own process, the program runs as the
; user who installed it, not with the installer's administrator rights: its
; settings and the files it writes are the user's.
Function RunAsUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\Quillmere.exe"'
FunctionEnd

Section
    SetShellVarContext all
    ; The program's own texts and the framework's, in each language the
    ; build compiled (po/LINGUAS).
    SetOutPath "$INSTDIR"
    File /r "${PROGRAM}\locale"
    File "${PROGRAM}\Quillmere.exe"
    File "${PROGRAM}\Quillmere.com"
    File "${MSGMERGE}\msgmerge.exe"
    File "${MSGMERGE}\COPYING.txt"
    File "${MSGMERGE}\NOTICE.txt"
    File "${MSGMERGE}\build-msgmerge.zip"
    File "${DOCS}\README*.txt"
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
    Delete "$INSTDIR\Quillmere.com"
    Delete "$INSTDIR\msgmerge.exe"
    Delete "$INSTDIR\COPYING.txt"
    Delete "$INSTDIR\NOTICE.txt"
    Delete "$INSTDIR\build-msgmerge.zip"
    Delete "$INSTDIR\README*.txt"
    Delete "$INSTDIR\THIRD-PARTY.txt"
    RMDir /r "$INSTDIR\locale"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Quillmere.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
