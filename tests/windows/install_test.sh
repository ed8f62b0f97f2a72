#!/usr/bin/env bash
# The Windows installer under Wine, on a PC whose HotSync has synced before:
# a HotSync folder with three users' note files, and the HotSync's registry
# values in the 32-bit view (with an empty copy of their key left in the
# 64-bit view), and no users file. Installs silently, checks the files, the
# Windows README, the Start-menu entry and the viewer's home in the registry;
# checks that the installed viewer shows the last synced notes at once, with
# the users found in the HotSync folder, and what --check-setup says with
# and without a users file; starts the viewer on a note file and waits for
# its window, closes it as the system would (WM_CLOSE) and checks the size
# settings it wrote at exit; then uninstalls by hand while a viewer is open
# (Cancel at the question to close it, then OK), and silently while one is
# open, and checks each time that everything it added is gone.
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

# The HotSync's folder and registry values, as its desktop software leaves
# them: Bob synced last.
sync="$drive_c/HotSync"
rm -rf "$sync"
for user in Anna Bob "Zoë"; do
  mkdir -p "$sync/$user/Vobix"
  cp "$notes" "$sync/$user/Vobix/VobixDB.pdb"
done
mkdir -p "$sync/NoNotes/Vobix"
app_key='HKLM\SOFTWARE\Tarnwick\Vobix!'
wine reg delete "$app_key" /f /reg:32 > /dev/null 2>&1 || true
wine reg delete "$app_key" /f /reg:64 > /dev/null 2>&1 || true
wine reg add "$app_key" /v LastSyncPath /d 'C:\HotSync\Bob\Vobix\VobixDB.pdb' /f /reg:32 > /dev/null
wine reg add "$app_key" /v VobixDirectory /d Vobix /f /reg:32 > /dev/null
wine reg add "$app_key" /v VobixFile /d VobixDB.pdb /f /reg:32 > /dev/null
wine reg add "$app_key" /f /reg:64 > /dev/null
users_file="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')\\Tarnwick\\InstAide.users"
users_file_unix=$(winepath -u "$users_file" 2>/dev/null)
rm -f "$users_file_unix"

wine "$setup" /S
for file in vobix-viewer.exe vobix-export.exe InstAide.dll Uninstall.exe README.txt docs/user-guide.md \
            docs/setup.md docs/vobix-export.md docs/images/window.png; do
  [ -f "$home/$file" ] || fail "$file was not installed"
done
# The README is a Windows text: every line ends in CR LF, and it speaks of
# Windows only.
if grep -q $'[^\r]$' "$home/README.txt" || grep -qE '^$' "$home/README.txt"; then
  fail "README.txt has a line without CR LF"
fi
grep -qiE 'linux|XDG_|\$HOME|~/|man vobix' "$home/README.txt" && fail "README.txt speaks of Linux"
grep -qF 'HKEY_LOCAL_MACHINE' "$home/README.txt" || fail "README.txt does not say what the viewer reads from the registry"
[ -f "$menu/Vobix! Viewer.lnk" ] || fail "no Start-menu entry"
wine reg query 'HKLM\SOFTWARE\Tarnwick\Vobix! Viewer' /v VobixViewerHomePath |
  grep -qF 'C:\Program Files\Tarnwick\Vobix! Viewer\' || fail "the viewer's home is not in the registry"
echo "install_test: installed"

# --check-setup, its report redirected: the registry's words, the users of
# the HotSync folder, and nothing of Linux.
check_setup() {
  wine "$viewer" --check-setup > "$1" 2>/dev/null || true
  tr -d '\r' < "$1" > "$1.txt"
}
expect_in() {
  grep -qF -- "$2" "$1.txt" || { cat "$1.txt" >&2; fail "--check-setup does not say: $2"; }
}
no_linux_words() {
  if grep -nE 'XDG_|\$HOME|man vobix|settings file|does not exist|iconv|~/' "$1.txt" >&2; then
    fail "--check-setup speaks of Linux"
  fi
}
report="$WINEPREFIX/check-setup"
check_setup "$report"
expect_in "$report" 'key HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick\Vobix!: found (64-bit and 32-bit views)'
expect_in "$report" 'LastSyncPath: "C:\HotSync\Bob\Vobix\VobixDB.pdb" (HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick\Vobix!, 32-bit view)'
expect_in "$report" 'VobixViewerHomePath: "C:\Program Files\Tarnwick\Vobix! Viewer\" (HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick\Vobix! Viewer, 64-bit view)'
expect_in "$report" 'Source of users: the HotSync folder C:\HotSync'
expect_in "$report" 'Users: 3'
expect_in "$report" '"Zoë", folder C:\HotSync\Zoë'
expect_in "$report" 'First file shown: C:\HotSync\Bob\Vobix\VobixDB.pdb'
expect_in "$report" 'Result: the viewer shows notes'
no_linux_words "$report"
mkdir -p "$(dirname "$users_file_unix")"
printf 'Anna\tC:\\HotSync\\Anna\r\n' > "$users_file_unix"
check_setup "$report"
expect_in "$report" 'Source of users: the users file'
expect_in "$report" 'Users: 1'
expect_in "$report" 'Result: the viewer shows notes'
no_linux_words "$report"
rm -f "$users_file_unix"
echo "install_test: --check-setup names the registry's keys and views and the users' source"

# The installed viewer started as from the Start menu shows Bob's notes at
# once: its window and no message box beside it.
wine "$viewer" &
viewer_pid=$!
wait_for xdotool search --name '^Vobix! Viewer$' || fail "the installed viewer showed no window"
sleep 3
windows=$(xdotool search --name '^Vobix! Viewer$' | wc -l)
[ "$windows" -eq 1 ] || fail "the installed viewer showed a message ($windows windows named Vobix! Viewer)"
if [ -n "${VOBIX_INSTALL_SCREENSHOT:-}" ]; then import -window root "$VOBIX_INSTALL_SCREENSHOT"; fi
wine taskkill /im vobix-viewer.exe > /dev/null 2>&1 || true
wait_for bash -c "! kill -0 $viewer_pid" || fail "the viewer did not close"
wait "$viewer_pid" || true
echo "install_test: the installed viewer shows the last synced notes without a message"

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

# Uninstalled by hand while a viewer is open: the uninstaller asks to close
# the viewer first. Cancel ($1 Escape) leaves everything as it was; OK
# ($1 Return) closes the viewer and removes everything. Then the last page
# is closed.
uninstall_by_hand() {
  wine "$home/Uninstall.exe" &
  wait_for xdotool search --name '^Vobix! Viewer Uninstall: Confirmation$' || fail "no uninstaller window"
  xdotool key --window "$(xdotool search --name '^Vobix! Viewer Uninstall: Confirmation$' | head -1)" Return 2>/dev/null
  wait_for xdotool search --name '^Vobix! Viewer Uninstall$' || {
    import -window root "$WINEPREFIX/uninstall.png" 2>/dev/null || true
    fail "the uninstaller did not ask to close the open viewer"
  }
  xdotool key --window "$(xdotool search --name '^Vobix! Viewer Uninstall$' | head -1)" "$1" 2>/dev/null
  wait_for xdotool search --name '^Vobix! Viewer Uninstall: Completed$' || fail "the uninstaller did not end"
  sleep 1
  xdotool key --window "$(xdotool search --name '^Vobix! Viewer Uninstall: Completed$' | head -1)" Return 2>/dev/null
  wait_for bash -c "! xdotool search --name '^Vobix! Viewer Uninstall'" || fail "the uninstaller did not close"
}
wine "$viewer" "Z:$(realpath "$notes")" &
viewer_pid=$!
wait_for xdotool search --name "^$title\$" || fail "the viewer to be uninstalled showed no window"
uninstall_by_hand Escape
kill -0 "$viewer_pid" 2>/dev/null || fail "the uninstaller closed the viewer although told not to"
for file in vobix-viewer.exe vobix-export.exe InstAide.dll Uninstall.exe README.txt; do
  [ -f "$home/$file" ] || fail "the uninstaller removed $file although told not to"
done
uninstall_by_hand Return
wait_for bash -c "! kill -0 $viewer_pid" || fail "the uninstaller left the viewer running"
wait "$viewer_pid" || true
wait_for test ! -e "$home" || fail "the uninstaller left the viewer's folder: $(ls -A "$home")"
echo "install_test: uninstalled by hand, the open viewer closed after asking"
wine "$setup" /S
[ -f "$home/vobix-viewer.exe" ] || fail "the viewer was not installed again"

# Uninstalled while a viewer is open: the uninstaller closes it, then
# removes everything.
wine "$viewer" "Z:$(realpath "$notes")" &
viewer_pid=$!
wait_for xdotool search --name "^$title\$" || fail "the viewer to be uninstalled showed no window"
wine "$home/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself and returns at once.
wait_for bash -c "! kill -0 $viewer_pid" || fail "the uninstaller left the viewer running"
wait "$viewer_pid" || true
wait_for test ! -e "$home/vobix-viewer.exe" || fail "the uninstaller left the viewer"
wait_for test ! -e "$home" || fail "the uninstaller left the viewer's folder: $(ls -A "$home")"
wait_for test ! -e "$menu" || fail "the uninstaller left the Start-menu entry"
wait_for test ! -e "$home/docs" || fail "the uninstaller left the documents"
if wine reg query 'HKLM\SOFTWARE\Tarnwick\Vobix! Viewer' /v VobixViewerHomePath > /dev/null 2>&1; then
  fail "the uninstaller left the viewer's home in the registry"
fi
echo "install_test: uninstalled"

# The HotSync's registry values and folder go again: later tests in this
# prefix meet a registry without them.
wine reg delete "$app_key" /f /reg:32 > /dev/null 2>&1 || true
wine reg delete "$app_key" /f /reg:64 > /dev/null 2>&1 || true
rm -rf "$sync"
