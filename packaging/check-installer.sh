#!/usr/bin/env bash
# Makes the Windows installer from a configured build folder and runs it under Wine as an
# administrator would, silently: the programs land in Program Files, the window gets a
# Start-menu entry and the uninstaller is registered with Windows; the silent uninstall then
# leaves none of it behind. Installed again with /PATH=yes, the programs' folder is on the user's
# Path in Wine's registry, and the uninstall takes it away, leaving the Path as it was; without
# it, the Path is not touched. WINEPREFIX names the prefix to install into.
# Usage: check-installer.sh BUILD-FOLDER INSTALLER-NAME WINE-RUNNER PROGRAM.exe...
set -euo pipefail
build=$(realpath "$1")
name=$2
wine_run=$(realpath "$3")
programs=("${@:4}")
# shellcheck source=tests/ui/XvfbSession.sh
source "$(dirname "$0")/../tests/ui/XvfbSession.sh"
# The installer is a window program: Wine starts it only with a display.
StartSession
trap '{ wineserver -k && wineserver -w; } 2>/dev/null || true; StopSession' EXIT
scratch=$SESSION_DIR/installer
mkdir -p "$scratch"

status=0
Fail() {
  echo "FAIL: $*" >&2
  status=1
}

cpack -G NSIS64 --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
setup=$scratch/$name.exe
[[ -f $setup ]] || { echo "no installer made: $setup" >&2; exit 1; }

# Made on first use, so that the paths below exist.
"$wine_run" cmd /c exit >/dev/null 2>&1
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/vbatest"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vbatest'
vendor_key='HKLM\Software\vbatest'
user_key='HKCU\Software\vbatest'

# What the installer leaves: its folder, its Start-menu entries, its registry keys.
Traces() {
  [[ -e $folder ]] && echo "$folder"
  find "$drive_c" -path '*Start Menu*' -iname '*vbatest*' 2>/dev/null
  "$wine_run" reg query "$uninstall_key" >/dev/null 2>&1 && echo "$uninstall_key"
  "$wine_run" reg query "$vendor_key" >/dev/null 2>&1 && echo "$vendor_key"
  "$wine_run" reg query "$user_key" >/dev/null 2>&1 && echo "$user_key"
  true
}

# The user's own Path, as the registry holds it (empty when it has none).
UserPath() {
  { "$wine_run" reg query 'HKCU\Environment' /v Path 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p'
}
windows_folder='C:\Program Files\vbatest'
path_before=$(UserPath)

[[ -z $(Traces) ]] || { echo "the prefix holds an earlier installation: $(Traces)" >&2; exit 1; }

"$wine_run" "$setup" /S >"$scratch/install.log" 2>&1 ||
  Fail "the silent install failed: $(cat "$scratch/install.log")"
for program in "${programs[@]}" Uninstall.exe; do
  [[ -s $folder/$program ]] || Fail "not installed: Program Files/vbatest/$program"
done
# A scan of the programs' folder in Program Files, by the vbascan.exe installed there, is clean.
if [[ -s $folder/vbascan.exe ]]; then
  "$(dirname "$0")/check-clean.sh" --run-with "$wine_run" "$folder/vbascan.exe" "$folder" \
    >/dev/null || Fail "a file installed in Program Files holds the marker"
fi
find "$drive_c" -path '*Start Menu*' -name 'vbatest.lnk' | grep -q . ||
  Fail "no Start-menu entry for the window"
# The uninstaller's link is named in Czech, as the program's texts are.
find "$drive_c" -path '*Start Menu*' -name 'Odinstalovat vbatest.lnk' | grep -q . ||
  Fail "no Start-menu entry 'Odinstalovat vbatest' for the uninstaller"
english=$(find "$drive_c" -path '*Start Menu*' -iname 'Uninstall.lnk')
[[ -z $english ]] || Fail "an English uninstall link in the Start menu: $english"
# The licence page shows the project's licence, the text installed beside the programs.
script=$(find "$scratch/_CPack_Packages" -name project.nsi | head -n 1)
page=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"\r\?$/\1/p' "$script")
[[ -n $page && -f $page ]] || Fail "the installer has no licence page: ${page:-none}"
if [[ -n $page && -f $page ]]; then
  grep -q "MIT License" "$page" && grep -q "the vbatest developers" "$page" ||
    Fail "the licence page shows another text: $(head -n 3 "$page")"
  cmp -s "$page" "$folder/LICENSE.txt" || Fail "the licence page differs from LICENSE.txt installed"
fi
"$wine_run" reg query "$uninstall_key" /v UninstallString >"$scratch/key.txt" 2>&1 ||
  Fail "no uninstaller registered: $(cat "$scratch/key.txt")"
[[ $(UserPath) == "$path_before" ]] || Fail "a silent install changed the user's Path: $(UserPath)"

# The uninstaller runs a copy of itself from the temporary folder and returns at once: it is
# given up to 30 s to remove every trace.
Uninstall() {
  "$wine_run" "C:\\Program Files\\vbatest\\Uninstall.exe" /S >"$scratch/uninstall.log" 2>&1 ||
    Fail "the silent uninstall failed: $(cat "$scratch/uninstall.log")"
  for _ in $(seq 60); do
    left=$(Traces)
    [[ -z $left ]] && break
    sleep 0.5
  done
  [[ -z $left ]] || Fail "left behind after the uninstall: $left"
}
Uninstall

# Asked to, the installer puts its folder on the user's Path, after what was there; the uninstall
# takes away that entry alone.
"$wine_run" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null 2>&1
"$wine_run" "$setup" /S /PATH=yes >"$scratch/install.log" 2>&1 ||
  Fail "the silent install with /PATH=yes failed: $(cat "$scratch/install.log")"
[[ $(UserPath) == "C:\tools;$windows_folder" ]] ||
  Fail "after an install with /PATH=yes the user's Path is: $(UserPath)"
Uninstall
[[ $(UserPath) == 'C:\tools' ]] || Fail "after the uninstall the user's Path is: $(UserPath)"
# Restored as it was before the test.
if [[ -z $path_before ]]; then
  "$wine_run" reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1
else
  "$wine_run" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$path_before" /f >/dev/null 2>&1
fi
exit $status
