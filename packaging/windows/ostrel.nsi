; The Windows installer: Ostrel.clap to Common Files\CLAP, the Ostrel.vst3
; bundle to Common Files\VST3 (the 64-bit folders), the licence, notices and
; changelog and the uninstaller in Program Files\Tarnwick\Ostrel, and an
; entry under "Apps & features". The uninstaller removes exactly these.
; makensis -DVERSION=... -DSTAGE=<folder with the files> -DOUTFILE=... ostrel.nsi
Target amd64-unicode
SetCompressor /SOLID lzma
SetDateSave off
RequestExecutionLevel admin
!include x64.nsh

Name "Ostrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarnwick\Ostrel"
ShowInstDetails show
ShowUninstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrel"

Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\LICENSE.txt"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Ostrel needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\Tarnwick\Ostrel"
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Ostrel"
    SetOutPath "$COMMONFILES64\CLAP"
    File "${STAGE}\Ostrel.clap"
    SetOutPath "$COMMONFILES64\VST3\Ostrel.vst3\Contents\x86_64-win"
    File "${STAGE}\Ostrel.vst3\Contents\x86_64-win\Ostrel.vst3"
    SetOutPath "$INSTDIR"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\THIRD-PARTY-NOTICES.txt"
    File "${STAGE}\CHANGELOG.md"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ostrel ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$COMMONFILES64\CLAP\Ostrel.clap"
    Delete "$COMMONFILES64\VST3\Ostrel.vst3\Contents\x86_64-win\Ostrel.vst3"
    RMDir "$COMMONFILES64\VST3\Ostrel.vst3\Contents\x86_64-win"
    RMDir "$COMMONFILES64\VST3\Ostrel.vst3\Contents"
    RMDir "$COMMONFILES64\VST3\Ostrel.vst3"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\CHANGELOG.md"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Tarnwick"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
