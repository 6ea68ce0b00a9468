; The Windows installer: KorvaneChargerUpdate-<version>-setup.exe.
; Built on Linux with makensis by the packaging target korvane_installer; the defines
; come from there:
;   VERSION  the project's version (1.2.0)
;   ARCH     x86 (the release) or amd64 (the test build, run under wine64)
;   BINDIR   the folder holding KorvaneChargerUpdate.exe and korvane-update.exe
;   README   the read-me (README.txt)
;   ICON     the program's icon
;   OUTFILE  the installer to write
;   SIGN     (optional) a command that signs the program it is given in place
;            (scripts/package.sh passes scripts/sign-windows.sh when the maker gives a
;            certificate): the uninstaller is signed before it is packed in, the
;            installer once it is written
;   UNINSTALLER_COPY  (optional) where to leave a copy of the uninstaller as packed, for
;            the release checks
;
; It installs for the current user without asking for an administrator (the user's
; programs folder, %LOCALAPPDATA%\Programs); run as an administrator it offers all users
; (Program Files). /S installs silently, /D=FOLDER chooses the folder, /AllUsers and
; /CurrentUser choose the mode without asking. The uninstaller removes everything added
; here and keeps the user's settings (the file dialog's remembered folder).

Unicode true
; Every file packed keeps the time it has on disk; scripts/package.sh sets them all to the
; release's time, so that the same sources give the same installer.

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif
!ifdef UNINSTALLER_COPY
  !uninstfinalize 'cp "%1" "${UNINSTALLER_COPY}"' = 0
!endif
!if ${ARCH} == amd64
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma

!define APP_NAME "Korvane Charger Update"
!define PUBLISHER "Korvane"
!define WINDOW_EXE "KorvaneChargerUpdate.exe"
!define CLI_EXE "korvane-update.exe"
!define SETTINGS_KEY "Software\Korvane\Charger Update"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaneChargerUpdate"
!define FILE_TYPE "Korvane.ChargerUpdateFile"
!define USER_ENVIRONMENT "Environment"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; Never asks for an administrator; the mode page shows only when already one.
!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_EXECUTIONLEVEL_ALLUSERS
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallFolder"
!if ${ARCH} == amd64
  !define MULTIUSER_USE_PROGRAMFILES64
!endif
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include StrFunc.nsh
${Using:StrFunc} StrRep
${Using:StrFunc} UnStrRep
${Using:StrFunc} UnStrStr

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${WINDOW_EXE}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; A running program keeps its file from being replaced: say so, and let the user close it
; and retry (a silent run gives up).
!macro RefuseWhileRunning FILE
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${FILE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\${FILE}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${APP_NAME} is running ($INSTDIR\${FILE}).$\r$\n$\r$\nClose it, then click Retry." \
      /SD IDCANCEL IDRETRY +2
    Abort "${APP_NAME} is running: close it and run this again."
  ${Loop}
!macroend

; The environment key whose Path the command prompt reads: the user's own, or the
; system's for all users.
!macro EnvironmentKey RESULT
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy ${RESULT} "${SYSTEM_ENVIRONMENT}"
  ${Else}
    StrCpy ${RESULT} "${USER_ENVIRONMENT}"
  ${EndIf}
!macroend

!macro TellEnvironmentChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Section "${APP_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro RefuseWhileRunning "${WINDOW_EXE}"
  !insertmacro RefuseWhileRunning "${CLI_EXE}"
  File "${BINDIR}\${WINDOW_EXE}"
  File "${BINDIR}\${CLI_EXE}"
  File "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallFolder" "$INSTDIR"

  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${WINDOW_EXE}" "" "$INSTDIR\${WINDOW_EXE}" 0

  ; The update file type: "open" passes the file, which the window takes as if chosen
  ; in its file dialog.
  WriteRegStr SHCTX "Software\Classes\.tp" "" "${FILE_TYPE}"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}" "" "Korvane charger update file"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}\DefaultIcon" "" "$INSTDIR\${WINDOW_EXE},0"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}\shell\open\command" "" \
    '"$INSTDIR\${WINDOW_EXE}" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'  ; SHCNE_ASSOCCHANGED

  ; korvane-update.exe from a new command prompt: the folder on the Path, once. A Path
  ; too long to be read whole here is left as it is.
  !insertmacro EnvironmentKey $1
  ClearErrors
  ReadRegStr $2 SHCTX "$1" "Path"
  StrLen $3 $2
  ${If} $3 < 900
    ${StrRep} $4 ";$2;" ";$INSTDIR;" ""
    ${If} $4 == ";$2;"
      ${If} $2 == ""
        WriteRegExpandStr SHCTX "$1" "Path" "$INSTDIR"
      ${Else}
        WriteRegExpandStr SHCTX "$1" "Path" "$2;$INSTDIR"
      ${EndIf}
      !insertmacro TellEnvironmentChanged
    ${EndIf}
  ${Else}
    DetailPrint "The Path is too long to change: start korvane-update.exe from $INSTDIR"
  ${EndIf}

  ; The system's list of installed programs.
  ${GetSize} "$INSTDIR" "/S=0K" $5 $6 $7
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${WINDOW_EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $5
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${WINDOW_EXE}" "" "$INSTDIR\${WINDOW_EXE}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} \
    "The updater window, the command-line updater korvane-update.exe (on the Path), a Start menu entry and the *.tp update file type."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to the updater window on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  !insertmacro RefuseWhileRunning "${WINDOW_EXE}"
  !insertmacro RefuseWhileRunning "${CLI_EXE}"
  Delete "$INSTDIR\${WINDOW_EXE}"
  Delete "$INSTDIR\${CLI_EXE}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty: files the user put there stay

  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"

  ; The file type, unless another program has taken .tp since.
  ReadRegStr $0 SHCTX "Software\Classes\.tp" ""
  ${If} $0 == "${FILE_TYPE}"
    DeleteRegKey SHCTX "Software\Classes\.tp"
  ${EndIf}
  DeleteRegKey SHCTX "Software\Classes\${FILE_TYPE}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The folder off the Path, wherever it stands in it.
  !insertmacro EnvironmentKey $1
  ClearErrors
  ReadRegStr $2 SHCTX "$1" "Path"
  StrLen $3 $2
  ${If} $3 < 900
    ${UnStrStr} $4 ";$2;" ";$INSTDIR;"
    ${If} $4 != ""
      ${UnStrRep} $4 ";$2;" ";$INSTDIR;" ";"
      StrCpy $4 $4 "" 1   ; the leading separator added above
      StrCpy $4 $4 -1     ; and the trailing one
      ${If} $4 == ""
      ${AndIf} $MultiUser.InstallMode != AllUsers
        DeleteRegValue SHCTX "$1" "Path"
      ${Else}
        WriteRegExpandStr SHCTX "$1" "Path" "$4"
      ${EndIf}
      !insertmacro TellEnvironmentChanged
    ${EndIf}
  ${EndIf}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The settings key keeps the user's remembered folder; it goes only when nothing is left.
  DeleteRegValue SHCTX "${SETTINGS_KEY}" "InstallFolder"
  DeleteRegKey /ifempty SHCTX "${SETTINGS_KEY}"
  DeleteRegKey /ifempty SHCTX "Software\Korvane"
SectionEnd
