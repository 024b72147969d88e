; SPDX-License-Identifier: ISC
; The installer of the Windows plug-in, built on Linux with makensis (make windows-package):
;   makensis -DVERSION=5.0 -DSTAGE=<folder with Plugin.dll, languages\, LICENSE.txt, README.txt>
;            -DOUTFILE=<setup.exe> [-DFORMATS] installer.nsi
; It installs into a folder the user picks (default "Kelvora\Vibrato" in Program Files), sets up
; the German language module unless that component is deselected (or /NOGERMAN is given in silent
; mode), and registers an uninstaller in Add/Remove Programs. /S installs silently. Built with
; -DFORMATS (the stage then holds VST3\ and CLAP\), it also installs the VST3 and CLAP plug-ins
; where Windows hosts look for 32-bit ones, Common Files\VST3 and Common Files\CLAP (of Program
; Files (x86) on 64-bit Windows), unless deselected or /NOVST3 or /NOCLAP is given.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "Vibrato"
!define VENDOR "Kelvora Ltd (CY)"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora Vibrato"
; Language.ini in the shared folder where the plug-in reads it, for the product named by default
; when the host's appdatadefault.ini names none. $APPDATA is ProgramData under
; SetShellVarContext all, which .onInit and the uninstaller set.
!define LANGUAGE_INI "$APPDATA\Kelvora\Sonavell 5.0\Language.ini"

; The bundle of one VST3 plug-in, a folder whose one DLL lies in the folder of its architecture.
!macro Vst3Bundle LAYOUT
  SetOutPath "$COMMONFILES\VST3\vibrato-${LAYOUT}.vst3\Contents\x86-win"
  File "${STAGE}/VST3/vibrato-${LAYOUT}.vst3/Contents/x86-win/vibrato-${LAYOUT}.vst3"
!macroend
; The uninstaller's part of the same, and of one CLAP plug-in.
!macro RemoveFormats LAYOUT
  Delete "$COMMONFILES\VST3\vibrato-${LAYOUT}.vst3\Contents\x86-win\vibrato-${LAYOUT}.vst3"
  RMDir "$COMMONFILES\VST3\vibrato-${LAYOUT}.vst3\Contents\x86-win"
  RMDir "$COMMONFILES\VST3\vibrato-${LAYOUT}.vst3\Contents"
  RMDir "$COMMONFILES\VST3\vibrato-${LAYOUT}.vst3"
  Delete "$COMMONFILES\CLAP\vibrato-${LAYOUT}.clap"
!macroend

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Kelvora\Vibrato"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${VENDOR}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${VENDOR}, ISC License"

LicenseData "${STAGE}/LICENSE.txt"
Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The outermost folder of $INSTDIR that does not exist yet, into $R1 (empty when $INSTDIR exists):
; the installer creates it and the folders inside it, and the uninstaller removes them again.
Function FirstMissingFolder
  StrCpy $R0 "$INSTDIR"
  StrCpy $R1 ""
  ${DoUntil} ${FileExists} "$R0\*.*"
    StrCpy $R1 "$R0"
    ${GetParent} "$R0" $R0
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
  ${Loop}
FunctionEnd

Section "Vibrato plug-in (required)" SecPlugin
  SectionIn RO
  Call FirstMissingFolder
  ; Installing again over this installation finds its folder there: what the first install made
  ; stays recorded, so that the uninstaller still removes it.
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R1 != ""
  ${OrIf} $R2 != $INSTDIR
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder" "$R1"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}/Plugin.dll"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "German settings window" SecGerman
  SetOutPath "$INSTDIR\languages"
  File "${STAGE}/languages/German.dll"
  ; Remembered, so that the uninstaller takes back only what the installers wrote: the whole
  ; file when they made it, the one key when it was there before the first installation of
  ; ours. Installing again (over this installation or into another folder) keeps what the
  ; first one found.
  ReadRegStr $R3 HKLM "${UNINSTALL_KEY}" "LanguageIni"
  ${If} $R3 == ""
  ${AndIf} ${FileExists} "${LANGUAGE_INI}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "LanguageIniExisted" 1
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "LanguageIni" "${LANGUAGE_INI}"
  CreateDirectory "$APPDATA\Kelvora\Sonavell 5.0"
  WriteINIStr "${LANGUAGE_INI}" "Language" "Path" "$INSTDIR\languages\German.dll"
SectionEnd

!ifdef FORMATS
; The folders of the plug-in formats, each recorded when the installer makes it, so that the
; uninstaller removes only what was not there before (and then only when it is empty).
!macro FormatFolder FOLDER VALUE
  ${IfNot} ${FileExists} "${FOLDER}\*.*"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${VALUE}" 1
  ${EndIf}
!macroend

Section "VST3 plug-ins (Common Files\VST3)" SecVst3
  !insertmacro FormatFolder "$COMMONFILES\VST3" "CreatedVst3Folder"
  !insertmacro Vst3Bundle mono
  !insertmacro Vst3Bundle stereo
SectionEnd

Section "CLAP plug-ins (Common Files\CLAP)" SecClap
  !insertmacro FormatFolder "$COMMONFILES\CLAP" "CreatedClapFolder"
  SetOutPath "$COMMONFILES\CLAP"
  File "${STAGE}/CLAP/vibrato-mono.clap"
  File "${STAGE}/CLAP/vibrato-stereo.clap"
SectionEnd
!endif

; /NAME in the command line deselects SECTION.
!macro OptionUnselects NAME SECTION
  ClearErrors
  ${GetOptions} $0 "${NAME}" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SECTION}
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  ${GetParameters} $0
  !insertmacro OptionUnselects "/NOGERMAN" ${SecGerman}
!ifdef FORMATS
  !insertmacro OptionUnselects "/NOVST3" ${SecVst3}
  !insertmacro OptionUnselects "/NOCLAP" ${SecClap}
!endif
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The registry entry is the installation registered last. The uninstaller of an earlier one in
  ; another folder removes its own files only, and leaves the entry to the installation it names.
  ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $5 != $INSTDIR
    Goto files
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "LanguageIni"
  ${If} $0 != ""
    ; Only while it still names this installation's module.
    ReadINIStr $1 "$0" "Language" "Path"
    ${If} $1 == "$INSTDIR\languages\German.dll"
      ReadRegDWORD $2 HKLM "${UNINSTALL_KEY}" "LanguageIniExisted"
      ${If} $2 == 1
        DeleteINIStr "$0" "Language" "Path"
      ${Else}
        Delete "$0"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; The shared folders, which the installer or the plug-in made, when nothing else is in them.
  RMDir "$APPDATA\Kelvora\Sonavell 5.0"
  RMDir "$APPDATA\Kelvora"
  ; The VST3 and CLAP plug-ins, in folders that every installation shares: the uninstaller of the
  ; registered one removes them, and the format's folder when the installer made it and nothing
  ; else is in it.
  !insertmacro RemoveFormats mono
  !insertmacro RemoveFormats stereo
  ReadRegDWORD $6 HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
  ${If} $6 == 1
    RMDir "$COMMONFILES\VST3"
  ${EndIf}
  ReadRegDWORD $6 HKLM "${UNINSTALL_KEY}" "CreatedClapFolder"
  ${If} $6 == 1
    RMDir "$COMMONFILES\CLAP"
  ${EndIf}
files:
  Delete "$INSTDIR\languages\German.dll"
  RMDir "$INSTDIR\languages"
  Delete "$INSTDIR\Plugin.dll"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; $INSTDIR and the folders above it that the installer made, each when it is empty; a folder
  ; that was there before stays.
  ${If} $5 != $INSTDIR
    RMDir "$INSTDIR"
    Return
  ${EndIf}
  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  ${If} $3 != ""
    StrCpy $4 "$INSTDIR"
    ${Do}
      RMDir "$4"
      ${If} $4 == $3
        ${Break}
      ${EndIf}
      ${GetParent} "$4" $4
    ${LoopUntil} $4 == ""
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
