#!/usr/bin/env bash
# The Windows installer under Wine: installs silently (/S) among the
# programs, with its Start menu entry and its entry in Apps & features; the
# installed program starts and shows its window, the installed pagora-cli
# answers; the uninstaller (/S) removes all of it. Installed again with
# /ADDTOPATH, pagora-cli is on the system's PATH until it is uninstalled, and
# the PATH is then as it was. Needs a prepared prefix (WINEPREFIX) and a display.
#   scripts/check-windows-installer.sh INSTALLER
set -euo pipefail
installer="${1:?usage: check-windows-installer.sh INSTALLER}"
fail() { echo "check-windows-installer: $*" >&2; exit 1; }
: "${WINEPREFIX:?a prepared Wine prefix is needed}"
export WINEDEBUG=-all
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Pagora"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pagora 图书杂志下载.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pagora'
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
windows_folder='C:\Program Files\Pagora'
version=$(sed -n 's/^project(pagora VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
system_path() { wine reg query "$environment" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p'; }
path_before=$(system_path)
[ -n "$path_before" ] || fail "cannot read the system's PATH"

wine "$installer" /S
[ -f "$folder/pagora.exe" ] || fail "pagora.exe was not installed into Program Files"
[ -f "$folder/pagora-cli.exe" ] || fail "pagora-cli.exe was not installed into Program Files"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -f "$folder/LICENSE.txt" ] || fail "no licence"
[ -f "$shortcut" ] || fail "no Start menu entry"
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' || fail "no uninstall entry in the registry"

# Without /ADDTOPATH the PATH stays as it was; the installed pagora-cli answers.
[ "$(system_path)" = "$path_before" ] || fail "the PATH changed without /ADDTOPATH: $(system_path)"
answer=$(wine "$folder/pagora-cli.exe" --version | tr -d '\r')
[ "$answer" = "pagora-cli $version" ] || fail "the installed pagora-cli answered \"$answer\""

# The installed program starts and shows its window.
wine "$folder/pagora.exe" &
program=$!
shown=""
for _ in $(seq 1 60); do
  if xdotool search --name 'Pagora 图书杂志下载@By：1.02' >/dev/null 2>&1; then shown=yes; break; fi
  sleep 0.5
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ -n "$shown" ] || fail "the installed program showed no window"

# The uninstaller copies itself away and returns at once: wait for its work.
wine "$folder/uninstall.exe" /S
for _ in $(seq 1 60); do
  [ -e "$folder" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "the program's folder is still there after uninstalling"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there after uninstalling"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still in the registry"; fi

# Again with the PATH option: pagora-cli is found by its name in a command
# prompt started afterwards, until it is uninstalled.
wine "$installer" /S /ADDTOPATH
[ "$(system_path)" = "$path_before;$windows_folder" ] || fail "the PATH with /ADDTOPATH is \"$(system_path)\""
wineserver -k 2>/dev/null || true # new processes take the PATH from the registry
answer=$(cd / && wine cmd /c pagora-cli --version | tr -d '\r')
[ "$answer" = "pagora-cli $version" ] || fail "pagora-cli on the PATH answered \"$answer\""
wine "$folder/uninstall.exe" /S
for _ in $(seq 1 60); do
  [ -e "$folder" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "the program's folder is still there after the second uninstall"
[ "$(system_path)" = "$path_before" ] || fail "the PATH after uninstalling is \"$(system_path)\", not as before"
wineserver -k 2>/dev/null || true # Wine's desktop process belongs to this display
echo "check-windows-installer: installed, started and removed silently; with /ADDTOPATH on the PATH and off it again"
