; The Windows setup program. makensis gets the version, the files and the output from CMake:
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0.3 -DEXE=... -DLICENSE=... -DREADME=... -DICON=...
;            -DWELCOME=... -DOUTFILE=... kolvarin.nsi
; A 64-bit setup program for a 64-bit program: it sees the 64-bit Program Files and registry, and
; needs no 32-bit support under wine.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define NAME "kolvarin"
!define PUBLISHER "kolvarin 開発チーム"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "${NAME}"
; Our own name on every page, in place of the installer system's.
BrandingText "${NAME} ${VERSION}"
OutFile "${OUTFILE}"

; For everyone in Program Files (administrators), or for the current user only.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
; An install for the current user alone is updated as one, unless asked otherwise.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME} セットアップ"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; kolvarin's own picture, drawn from its icon, on the first and the last page.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_ALLLANGUAGES
; The language window in the program's language, and the language chosen kept for the
; uninstaller, which then asks nothing.
!define MUI_LANGDLL_WINDOWTITLE "言語の選択 / Language"
!define MUI_LANGDLL_INFO "言語を選んでください。$\r$\nPlease select a language."
!define MUI_LANGDLL_REGISTRY_ROOT SHCTX
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
; The two components say what they are in their names; no description to hover for.
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kolvarin.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Japanese first: it is the program's language, and the setup program's unless the user picks
; English.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString SectionProgram ${LANG_JAPANESE} "kolvarin (必須)"
LangString SectionProgram ${LANG_ENGLISH} "kolvarin (required)"
LangString SectionDesktop ${LANG_JAPANESE} "デスクトップのショートカット"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
; In full-width katakana, as the rest of the pages write it.
LangString UninstallButton ${LANG_JAPANESE} "アンインストール(&U)"
LangString UninstallButton ${LANG_ENGLISH} "&Uninstall"
UninstallButtonText "$(UninstallButton)"

; What an install puts in its folder; the uninstaller removes exactly these.
!macro RemoveFiles
  Delete "$INSTDIR\kolvarin.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
!macroend

Function .onInit
  !insertmacro MULTIUSER_INIT
  ; Japanese unless the user picks English, whatever the system's language.
  StrCpy $LANGUAGE ${LANG_JAPANESE}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; Started from its folder with no mode given: the mode of the install that folder holds.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "$(SectionProgram)" SectionProgram
  SectionIn RO
  ; An earlier install goes first, by its own uninstaller, so that none of its files stay.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S /$MultiUser.InstallMode _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=kolvarin.exe" "${EXE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\kolvarin.lnk" "$INSTDIR\kolvarin.exe" "" "$INSTDIR\kolvarin.exe" 0

  ; The entry of "Apps & features".
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kolvarin.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; The language for the uninstaller, also after a silent install, which shows no page.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallerLanguage" "$LANGUAGE"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "$(SectionDesktop)" SectionDesktop
  CreateShortcut "$DESKTOP\kolvarin.lnk" "$INSTDIR\kolvarin.exe" "" "$INSTDIR\kolvarin.exe" 0
SectionEnd

Section "Uninstall"
  !insertmacro RemoveFiles
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\kolvarin.lnk"
  Delete "$DESKTOP\kolvarin.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
