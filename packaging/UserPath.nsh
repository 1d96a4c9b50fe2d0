; The installer's offer to put its folder on the user's PATH, and the uninstaller's taking it away.
; OfferUserPath asks (No unless the user says Yes; No when silent unless given /PATH=yes), adds
; $INSTDIR after the user's own Path unless it is there, and notes the entry under
; HKCU\Software\vbatest; un.TakeUserPath removes that entry alone.
!include FileFunc.nsh
!include WinMessages.nsh
!include StrFunc.nsh
${UnStrRep}

Function OfferUserPath
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors ask
  StrCmp $R1 "yes" add done
ask:
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Přidat složku $INSTDIR do proměnné PATH? Program vbascan.exe pak půjde spustit z každé konzole." /SD IDNO IDYES add
  Goto done
add:
  ReadRegStr $R2 HKCU "Environment" "Path"
  ; StrStr is the one of CPack's script: the rest of the haystack from the needle on, or "".
  Push ";$R2;"
  Push ";$INSTDIR;"
  Call StrStr
  Pop $R3
  StrCmp $R3 "" 0 done
  StrCmp $R2 "" 0 append
  WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
  Goto written
append:
  WriteRegExpandStr HKCU "Environment" "Path" "$R2;$INSTDIR"
written:
  WriteRegStr HKCU "Software\vbatest" "PathEntry" "$INSTDIR"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
done:
FunctionEnd

Function un.TakeUserPath
  ReadRegStr $R0 HKCU "Software\vbatest" "PathEntry"
  StrCmp $R0 "" done
  ReadRegStr $R1 HKCU "Environment" "Path"
  ; Between semicolons, so that only a whole entry matches; the ends' semicolons then go.
  ${UnStrRep} $R2 ";$R1;" ";$R0;" ";"
  StrCpy $R2 $R2 "" 1
  StrCpy $R2 $R2 -1
  StrCmp $R2 "" 0 keep
  DeleteRegValue HKCU "Environment" "Path"
  Goto cleaned
keep:
  WriteRegExpandStr HKCU "Environment" "Path" $R2
cleaned:
  DeleteRegValue HKCU "Software\vbatest" "PathEntry"
  DeleteRegKey /ifempty HKCU "Software\vbatest"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
done:
FunctionEnd
