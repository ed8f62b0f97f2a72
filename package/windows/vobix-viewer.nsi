; The Windows installer of Vobix! Viewer, made by scripts/build-windows.sh:
;   makensis -DVERSION=1.1 -DDIST=build-windows/dist -DOUTFILE=... vobix-viewer.nsi
; A 64-bit installer (Debian's Wine runs 64-bit programs only, and NSIS
; makes 32-bit ones unless told) that puts the viewer, vobix-export.exe and
; the install-aide stand-in InstAide.dll, with the README and the user's
; documents, into Program Files, names that folder as the viewer's home in
; the registry, adds a Start-menu entry and an uninstaller, and works
; silently with /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Vobix! Viewer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vobix! Viewer"
!define VIEWER_KEY "SOFTWARE\Tarnwick\Vobix! Viewer"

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
  ; The user's documents, in the folder the README's links name.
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

Section "Uninstall"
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
