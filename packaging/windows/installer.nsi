; SPDX-License-Identifier: ISC
; The installer of the Windows plug-in, built on Linux with makensis (make windows-package):
;   makensis -DVERSION=5.0 -Dwin32|-Dwin64 -DSTAGE=<folder with Plugin.dll, languages\,
;            LICENSE.txt, README.txt> -DOUTFILE=<setup.exe> [-DFORMATS] installer.nsi
; It installs into a folder the user picks (default "Kelvora\Vibrato" in Program Files), sets up
; the German language module unless that component is deselected (or /NOGERMAN is given in silent
; mode), and registers an uninstaller in Add/Remove Programs. /S installs silently. Built with
; -DFORMATS (the stage then holds VST3\ and CLAP\), it also installs the VST3 and CLAP plug-ins
; where Windows hosts look for 32-bit ones, Common Files\VST3 and Common Files\CLAP (of Program
; Files (x86) on 64-bit Windows), unless deselected or /NOVST3 or /NOCLAP is given.
; Built with -Dwin64 (the stage then holds the 64-bit VST3\ and CLAP\ with LICENSE.txt and
; README.txt alone), it installs those where 64-bit hosts look, Common Files\VST3 and \CLAP of
; Program Files, the rest into Program Files\Kelvora\Vibrato, refuses 32-bit Windows, and keeps
; its uninstall entry in the 64-bit registry under a key of its own: both installers can be on
; one machine, for 32-bit and 64-bit hosts.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "Vibrato"
!define VENDOR "Kelvora Ltd (CY)"
!ifdef win64
  !include "x64.nsh"
  !define TITLE "${PRODUCT} ${VERSION} (64-bit)"
  !define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora Vibrato 64-bit"
  !define FORMATS_ROOT "$COMMONFILES64"
  !define ARCH_FOLDER "x86_64-win"
  !define DEFAULT_FOLDER "$PROGRAMFILES64\Kelvora\Vibrato"
!else ifdef win32
  !define TITLE "${PRODUCT} ${VERSION}"
  !define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora Vibrato"
  !define FORMATS_ROOT "$COMMONFILES"
  !define ARCH_FOLDER "x86-win"
!else
  !error "-Dwin32 or -Dwin64"
!endif
; Language.ini in the shared folder where the plug-in reads it, for the product named by default
; when the host's appdatadefault.ini names none. $APPDATA is ProgramData under
; SetShellVarContext all, which .onInit and the uninstaller set.
!define LANGUAGE_INI "$APPDATA\Kelvora\Sonavell 5.0\Language.ini"

; The bundle of one VST3 plug-in, a folder whose one DLL lies in the folder of its architecture.
!macro Vst3Bundle LAYOUT
  SetOutPath "${FORMATS_ROOT}\VST3\vibrato-${LAYOUT}.vst3\Contents\${ARCH_FOLDER}"
  File "${STAGE}/VST3/vibrato-${LAYOUT}.vst3/Contents/${ARCH_FOLDER}/vibrato-${LAYOUT}.vst3"
!macroend
; The uninstaller's part of the same, and of one CLAP plug-in.
!macro RemoveFormats LAYOUT
  !define BUNDLE "${FORMATS_ROOT}\VST3\vibrato-${LAYOUT}.vst3"
  Delete "${BUNDLE}\Contents\${ARCH_FOLDER}\vibrato-${LAYOUT}.vst3"
  RMDir "${BUNDLE}\Contents\${ARCH_FOLDER}"
  RMDir "${BUNDLE}\Contents"
  RMDir "${BUNDLE}"
  !undef BUNDLE
  Delete "${FORMATS_ROOT}\CLAP\vibrato-${LAYOUT}.clap"
!macroend

Name "${TITLE}"
OutFile "${OUTFILE}"
!ifdef win32
InstallDir "$PROGRAMFILES\Kelvora\Vibrato"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
!endif
; The 64-bit installer's folder is chosen in .onInit, once the registry's 64-bit view is set.
BrandingText "${VENDOR}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${TITLE} installer"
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

!ifdef win64
Section "Vibrato (required)" SecPlugin
!else
Section "Vibrato plug-in (required)" SecPlugin
!endif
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
!ifdef win32
  File "${STAGE}/Plugin.dll"
!endif
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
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

!ifdef win32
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
!endif

!ifdef FORMATS
; The folders of the plug-in formats, each recorded when the installer makes it, so that the
; uninstaller removes only what was not there before (and then only when it is empty).
!macro FormatFolder FOLDER VALUE
  ${IfNot} ${FileExists} "${FOLDER}\*.*"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${VALUE}" 1
  ${EndIf}
!macroend

Section "VST3 plug-ins (Common Files\VST3)" SecVst3
  !insertmacro FormatFolder "${FORMATS_ROOT}\VST3" "CreatedVst3Folder"
  !insertmacro Vst3Bundle mono
  !insertmacro Vst3Bundle stereo
SectionEnd

Section "CLAP plug-ins (Common Files\CLAP)" SecClap
  !insertmacro FormatFolder "${FORMATS_ROOT}\CLAP" "CreatedClapFolder"
  SetOutPath "${FORMATS_ROOT}\CLAP"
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
!ifdef win64
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${TITLE} is for 64-bit Windows. On 32-bit Windows, install \
        vibrato-${VERSION}-win32-setup.exe." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; The folder of /D=, else the registered installation's, else the default.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "${DEFAULT_FOLDER}"
  ${EndIf}
!endif
  ${GetParameters} $0
!ifdef win32
  !insertmacro OptionUnselects "/NOGERMAN" ${SecGerman}
!endif
!ifdef FORMATS
  !insertmacro OptionUnselects "/NOVST3" ${SecVst3}
  !insertmacro OptionUnselects "/NOCLAP" ${SecClap}
!endif
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
!ifdef win64
  SetRegView 64
!endif
  ; The registry entry is the installation registered last. The uninstaller of an earlier one in
  ; another folder removes its own files only, and leaves the entry to the installation it names.
  ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $5 != $INSTDIR
    Goto files
  ${EndIf}
!ifdef win32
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
!endif
  ; The VST3 and CLAP plug-ins, in folders that every installation shares: the uninstaller of the
  ; registered one removes them, and the format's folder when the installer made it and nothing
  ; else is in it.
  !insertmacro RemoveFormats mono
  !insertmacro RemoveFormats stereo
  ReadRegDWORD $6 HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
  ${If} $6 == 1
    RMDir "${FORMATS_ROOT}\VST3"
  ${EndIf}
  ReadRegDWORD $6 HKLM "${UNINSTALL_KEY}" "CreatedClapFolder"
  ${If} $6 == 1
    RMDir "${FORMATS_ROOT}\CLAP"
  ${EndIf}
files:
!ifdef win32
  Delete "$INSTDIR\languages\German.dll"
  RMDir "$INSTDIR\languages"
  Delete "$INSTDIR\Plugin.dll"
!endif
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
