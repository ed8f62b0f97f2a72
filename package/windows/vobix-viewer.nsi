; The Windows installer of Vobix! Viewer, made by scripts/build-windows.sh:
;   makensis -DVERSION=1.1 -DDIST=build-windows/dist -DOUTFILE=... vobix-viewer.nsi
; A 64-bit installer (Debian's Wine runs 64-bit programs only, and NSIS
; makes 32-bit ones unless told) that puts the viewer, vobix-export.exe and
; the install-aide stand-in InstAide.dll, with the Windows README and the
; user's documents, into Program Files, names that folder as the viewer's
; home in the registry, adds a Start-menu entry and an uninstaller, and
; works silently with /S. The uninstaller closes a viewer that is still open
; (after asking, unless silent) before it removes the files, so that
; nothing of the viewer is left behind.

!include WinMessages.nsh

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Vobix! Viewer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vobix! Viewer"
!define VIEWER_KEY "SOFTWARE\Tarnwick\Vobix! Viewer"
; The window class of the viewer's main window.
!define VIEWER_CLASS "VobixViewerFrame"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarnwick\Vobix! Viewer"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Tarnwick"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) Tarnwick Software"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Vobix! Viewer"
  SetOutPath "$INSTDIR"
  File "${DIST}/vobix-viewer.exe"
  File "${DIST}/vobix-export.exe"
  File "${DIST}/InstAide.dll"
  File "/oname=README.txt" "${README}"
  ; The user's documents, in the folder the README names.
  SetOutPath "$INSTDIR\docs"
  File "${DOCS}/user-guide.md"
  File "${DOCS}/setup.md"
  File "${DOCS}/vobix-export.md"
  SetOutPath "$INSTDIR\docs\images"
  File "${DOCS}/images/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The viewer's home: the folder of InstAide.dll, with its trailing separator.
  WriteRegStr HKLM "${VIEWER_KEY}" "VobixViewerHomePath" "$INSTDIR\"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vobix-viewer.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vobix-viewer.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Waits up to 15 s for the viewer's program file to go: $R9 is 1 once it
; is deleted, 0 while a running viewer still holds it.
Function un.WaitForViewerGone
  StrCpy $R8 0
  loop:
    ClearErrors
    Delete "$INSTDIR\vobix-viewer.exe"
    IfFileExists "$INSTDIR\vobix-viewer.exe" 0 gone
    IntOp $R8 $R8 + 1
    IntCmp $R8 30 timeout
    Sleep 500
    Goto loop
  gone:
    StrCpy $R9 1
    Return
  timeout:
    StrCpy $R9 0
FunctionEnd

; Asks every open viewer window to close, as the system does at log-off.
Function un.CloseViewerWindows
  StrCpy $R7 0
  loop:
    FindWindow $R0 "${VIEWER_CLASS}"
    IntCmp $R0 0 done
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 200
    IntOp $R7 $R7 + 1
    IntCmp $R7 20 done
    Goto loop
  done:
FunctionEnd

; A viewer that is running holds its program file, and the folder could not
; be removed: ask to close it (close it outright when silent), and wait
; until it has gone.
Function un.CloseViewer
  ClearErrors
  Delete "$INSTDIR\vobix-viewer.exe"
  IfFileExists "$INSTDIR\vobix-viewer.exe" 0 closed
  MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is open.$\r$\n$\r$\nClick OK to close it and go on uninstalling, or Cancel to stop." /SD IDOK IDOK close
  Abort "${PRODUCT} is still open: nothing was uninstalled."
  close:
    DetailPrint "Closing ${PRODUCT}..."
    Call un.CloseViewerWindows
    Call un.WaitForViewerGone
    StrCmp $R9 1 closed
  ; A viewer that would not close (one with no window yet, or one that
  ; hangs): ended when silent, otherwise left to the user.
  IfSilent 0 ask
    nsExec::Exec '"$SYSDIR\taskkill.exe" /f /im vobix-viewer.exe'
    Pop $R0
    Call un.WaitForViewerGone
    StrCmp $R9 1 closed
    Delete /REBOOTOK "$INSTDIR\vobix-viewer.exe"
    Goto closed
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} could not be closed.$\r$\n$\r$\nClose it yourself, then click Retry; or click Cancel to stop." IDRETRY retry
    Abort "${PRODUCT} is still open: nothing was uninstalled."
  retry:
    Call un.CloseViewerWindows
    Call un.WaitForViewerGone
    StrCmp $R9 1 closed ask
  closed:
FunctionEnd

Section "Uninstall"
  Call un.CloseViewer
  Delete "$INSTDIR\vobix-viewer.exe"
  Delete "$INSTDIR\vobix-export.exe"
  Delete "$INSTDIR\InstAide.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\docs\images\*.png"
  RMDir "$INSTDIR\docs\images"
  Delete "$INSTDIR\docs\*.md"
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The handheld application's own key and the user's settings stay.
  DeleteRegValue HKLM "${VIEWER_KEY}" "VobixViewerHomePath"
  DeleteRegKey /ifempty HKLM "${VIEWER_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
