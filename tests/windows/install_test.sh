#!/usr/bin/env bash
# The Windows installer under Wine: installs silently, checks the files, the
# Start-menu entry and the viewer's home in the registry, starts the
# installed viewer on a note file and waits for its window, closes it as the
# system would (WM_CLOSE) and checks the size settings it wrote at exit,
# then uninstalls silently and checks that everything it added is gone.
# Runs in the caller's Wine prefix, Wine server and X display.
#   install_test.sh SETUP.EXE NOTEFILE
set -euo pipefail
setup=$1
notes=$2

fail() {
  echo "install_test: $*" >&2
  exit 1
}

# Waits up to 30 s for a command to succeed.
wait_for() {
  for _ in $(seq 150); do
    if "$@" > /dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  return 1
}

drive_c="$WINEPREFIX/drive_c"
home="$drive_c/Program Files/Tarnwick/Vobix! Viewer"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vobix! Viewer"
viewer='C:\Program Files\Tarnwick\Vobix! Viewer\vobix-viewer.exe'
settings='HKCU\Software\HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick\Vobix! Viewer\Vobix! Viewer'

wine "$setup" /S
for file in vobix-viewer.exe vobix-export.exe InstAide.dll Uninstall.exe README.txt docs/user-guide.md \
            docs/setup.md docs/vobix-export.md docs/images/window.png; do
  [ -f "$home/$file" ] || fail "$file was not installed"
done
[ -f "$menu/Vobix! Viewer.lnk" ] || fail "no Start-menu entry"
wine reg query 'HKLM\SOFTWARE\Tarnwick\Vobix! Viewer' /v VobixViewerHomePath |
  grep -qF 'C:\Program Files\Tarnwick\Vobix! Viewer\' || fail "the viewer's home is not in the registry"
echo "install_test: installed"

wine reg delete "$settings" /f > /dev/null 2>&1 || true
wine "$viewer" "Z:$(realpath "$notes")" &
viewer_pid=$!
title="Vobix! Viewer - $(basename "$notes")"
wait_for xdotool search --name "^$title\$" || fail "the installed viewer showed no window \"$title\""
echo "install_test: the installed viewer shows \"$title\""
wine taskkill /im vobix-viewer.exe > /dev/null 2>&1 || true
wait_for bash -c "! kill -0 $viewer_pid" || fail "the viewer did not close"
wait "$viewer_pid" || fail "the viewer exited with status $?"
query=$(wine reg query "$settings" 2>/dev/null || true)
grep -q 'StartupX.*REG_DWORD' <<< "$query" && grep -q 'StartupY.*REG_DWORD' <<< "$query" ||
  fail "no size settings written at exit"
echo "install_test: the size settings were written at exit"

wine "$home/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself and returns at once.
wait_for test ! -e "$home/vobix-viewer.exe" || fail "the uninstaller left the viewer"
wait_for test ! -e "$menu" || fail "the uninstaller left the Start-menu entry"
wait_for test ! -e "$home/docs" || fail "the uninstaller left the documents"
if wine reg query 'HKLM\SOFTWARE\Tarnwick\Vobix! Viewer' /v VobixViewerHomePath > /dev/null 2>&1; then
  fail "the uninstaller left the viewer's home in the registry"
fi
echo "install_test: uninstalled"
