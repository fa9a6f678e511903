; The Windows installer: installs Kestrin for the user who runs it, without administrator
; rights, into that user's programs folder, with a Start-menu shortcut and an entry in
; "Apps & features" whose uninstaller removes what the installer made. The user's
; Kestrin.ini in %APPDATA%\kestrin\ is the user's own and is never touched.
;
; Built by packaging/windows/CMakeLists.txt (the dist target), which defines VERSION (the text
; the caption shows), VERSION_NUMBERS (four numbers with dots), PROGRAM (kestrin.exe),
; MARKER (Kestrin.installed), ICON and OUTFILE.

Unicode true
; The 64-bit stub: kestrin.exe is a 64-bit program anyway, and the 32-bit stub does not start
; under a Wine without 32-bit support, as the tests run it.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; No copyright statement is given for the program, so the installer makes none.
!pragma warning disable 9100

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrin"

Name "Kestrin"
OutFile "${OUTFILE}"
; The per-user programs folder (FOLDERID_UserProgramFiles); a later install goes where the
; earlier one went.
InstallDir "$LOCALAPPDATA\Programs\Kestrin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=0 "ProductName" "Kestrin"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Kestrin ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "Kestrin"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The pages' texts in short lines of their own: the stock ones are one long line each, which
; the page's label cuts off ("click Browse anc") where the dialog font is wider than the one
; the page was laid out for (Wine's, a larger font setting).
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install Kestrin in the folder below.$\r$\nTo install it in another folder, click Browse and choose one.$\r$\nClick Install to start the installation."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Kestrin will be removed from the folder below.$\r$\nClick Uninstall to start."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Kestrin"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "/oname=kestrin.exe" "${PROGRAM}"
    ; Tells the program that it is an installed copy, which keeps Kestrin.ini in the user's
    ; %APPDATA%\kestrin\ even though the user may write this folder.
    File "/oname=Kestrin.installed" "${MARKER}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Kestrin.lnk" "$INSTDIR\kestrin.exe" "" "$INSTDIR\kestrin.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kestrin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\kestrin.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kestrin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes exactly what the installer made. The folder goes only when it is empty then: files
; the user put there stay, and a folder chosen by mistake (the Desktop, say) loses nothing else.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Kestrin.lnk"
    Delete "$INSTDIR\kestrin.exe"
    Delete "$INSTDIR\Kestrin.installed"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
