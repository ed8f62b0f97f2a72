#!/usr/bin/env bash
# Makes the documents' pictures from the real programs, on the demo notes
# that scripts/run.sh shows (three handheld users, Zoe's notes on show):
#
#   window.png          the Linux window on Zoe's note 3, on a virtual X screen (Xvfb)
#   overview.png        the Linux window's overview, note 1 marked
#   export-all.png      the Linux window's Export All Notes dialog
#   windows-window.png  the Windows window on note 3, under Wine
#
#   scripts/screenshots.sh [OUTDIR]        into OUTDIR, docs/images/ by default
#
# VOBIX_SCREENSHOTS=linux or =windows makes only that system's pictures. The
# programs come from build/ and build-windows/dist/ (VOBIX_BUILD_DIR and
# VOBIX_WINDOWS_BUILD_DIR name others); missing ones are built first with
# scripts/run.sh (which stops at the demo without a display) or
# scripts/build-windows.sh. Each picture is cropped to its window, and taken
# only once the window shows its note exactly as vobix-export draws it at the
# window's scale (tests/docs/find_note.py). Re-run it when the window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/images}
mkdir -p "$out"
out=$(cd "$out" && pwd)
systems=${VOBIX_SCREENSHOTS:-all}
want() { [ "$systems" = all ] || [ "$systems" = "$1" ]; }

# ---- the programs and the demo ------------------------------------------------
build=${VOBIX_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
viewer=$build/ui/vobix-viewer
export_tool=$build/tools/export/vobix-export
make_sample=$build/tools/make_sample/vobix-make-sample
instaide=$build/platform/instaide/home/InstAide.dll
missing=0
for f in "$export_tool" "$make_sample"; do [ -x "$f" ] || missing=1; done
if want linux; then for f in "$viewer" "$instaide"; do [ -f "$f" ] || missing=1; done; fi
if [ "$missing" -eq 1 ]; then
  if [ "$build" = "$root/build" ]; then
    # scripts/run.sh builds what it shows, and stops without a display.
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM scripts/run.sh || status=$?
    [ "$status" -eq 2 ] || { echo "screenshots: scripts/run.sh failed ($status)" >&2; exit 1; }
  else
    cmake --build "$build" -j "$(nproc)" --target vobix-viewer vobix-export vobix-make-sample vobix_instaide
  fi
fi
dist=${VOBIX_WINDOWS_BUILD_DIR:-build-windows}/dist
case $dist in /*) ;; *) dist=$root/$dist ;; esac
if want windows && [ ! -x "$dist/vobix-viewer.exe" ]; then
  scripts/build-windows.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vobix-screenshots-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${own_wineserver:-}" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The demo setup of scripts/run.sh, made afresh: three handheld users, Zoe's
# notes (the bundled sample) on show.
demo=$work/demo
want linux || instaide=$dist/InstAide.dll
cmake -DDEMO_DIR="$demo" -DMAKE_SAMPLE="$make_sample" -DINSTAIDE="$instaide" -P ui/demo/make_demo.cmake

# Zoe's notes as vobix-export draws them, at every scale the window may take.
notes=$demo/HotSync/Zoe/Vobix/VobixNotes.dat
for scale in 1 2 3 4 5 6; do
  "$export_tool" --quiet --format png --scale "$scale" "$notes" "$work/ref$scale" > /dev/null
done

# A virtual X screen of this run's own, but for Windows pictures in a Wine
# prefix the caller keeps (scripts/test-windows.sh): its Wine desktop lives on
# the caller's screen.
if [ "$systems" = windows ] && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && [ -n "${DISPLAY:-}" ]; then
  keep_prefix=1
else
  keep_prefix=""
  display=:$((200 + $$ % 300))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
fi
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry > /dev/null

# Waits (up to $2 seconds, a minute by default) for a visible window whose
# name matches $1 and prints its id.
wait_window() {
  local id="" tries=$(( ${2:-60} * 5 ))
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "screenshots: no window named '$1' came up" >&2
  return 1
}

# Takes window $1 into $2 once it shows note $3 drawn at one of the scales
# $4 ("1", "2 3 4 5 6"). The keys $5 (none when empty) bring the note up;
# they are sent again every ten seconds, should a busy machine have lost
# them, for up to a minute and a half.
take_note() {
  local id=$1 file=$2 note=$3 scales=$4 keys=$5 shot=$work/shot.png
  local refs=() scale tries=0
  for scale in $scales; do refs+=("$work/ref$scale/Vobix!_$note.png"); done
  while [ "$tries" -lt 180 ]; do
    if [ -n "$keys" ] && [ $((tries % 20)) -eq 0 ]; then
      xdotool windowfocus --sync "$id" 2> /dev/null || true
      # shellcheck disable=SC2086
      xdotool key --delay 100 $keys
    fi
    tries=$((tries + 1))
    sleep 0.5
    import -window "$id" "$shot" 2> /dev/null || continue
    if python3 tests/docs/find_note.py "$shot" "${refs[@]}" > /dev/null 2>&1; then
      save "$shot" "$file"
      return 0
    fi
  done
  echo "screenshots: the window never showed note $note for $(basename "$file")" >&2
  return 1
}

# Writes a picture small and without the time of its making, so that the
# same window gives the same bytes.
save() {
  convert "$1" -strip -define png:exclude-chunks=date,time -define png:compression-level=9 \
    -define png:compression-filter=5 "$2"
}

# ---- Linux -------------------------------------------------------------------
if want linux; then
  config=$work/config
  mkdir -p "$config/Tarnwick"
  # The window's client area: room for the note at scale 2.
  printf '[Vobix%%21%%20Viewer]\nStartupX=520\nStartupY=420\n' > "$config/Tarnwick/Vobix! Viewer.conf"
  VOBIX_REGISTRY_FILE=$demo/registry.reg XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR=1 "$viewer" > "$work/viewer.log" 2>&1 &
  viewer_pid=$!
  pids+=("$viewer_pid")
  id=$(wait_window '^Vobix! Viewer')
  # The note view on the third note, the boat; then the overview (at scale
  # 1, which the note view at this size never takes) from the first note;
  # then the Export All Notes dialog from the File menu.
  take_note "$id" "$work/first.png" 1 "2 3 4 5 6" ""
  take_note "$id" "$out/window.png" 3 "2 3 4 5 6" "Home Right Right"
  take_note "$id" "$out/overview.png" 1 "1" "Home g"
  xdotool key --window "$id" g
  dialog=""
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$id" 2> /dev/null || true
    xdotool key alt+f
    sleep 1
    xdotool key e
    if wait_window '^Export All Notes$' 15 > /dev/null 2>&1; then
      # Laid out and painted by now; the id is looked up again, as the
      # first one seen may be gone.
      sleep 1
      dialog=$(wait_window '^Export All Notes$')
      break
    fi
    xdotool key Escape Escape
  done
  [ -n "$dialog" ] || { echo "screenshots: the Export All Notes dialog never came up" >&2; exit 1; }
  import -window "$dialog" "$work/dialog.png"
  save "$work/dialog.png" "$out/export-all.png"
  kill "$viewer_pid" 2> /dev/null || true
  echo "screenshots: window.png, overview.png, export-all.png in $out"
fi

# ---- Windows, under Wine -----------------------------------------------------
if want windows; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "$keep_prefix" ]; then
    export WINEPREFIX=$work/wineprefix
    mkdir -p "$WINEPREFIX"
    own_wineserver=1
    wineserver -p
    wineboot -i > /dev/null 2>&1
  fi
  # The demo's users, with their folders as Windows names them.
  users=$work/InstAide.users
  : > "$users"
  for user in Zoe Adam Mel; do
    printf '%s\t%s\r\n' "$user" "$(winepath -w "$demo/HotSync/$user")" >> "$users"
  done
  handheld='HKLM\SOFTWARE\Tarnwick\Vobix!'
  wine reg add "$handheld" /v LastSyncPath /t REG_SZ /d "$(winepath -w "$notes")" /f > /dev/null
  wine reg add "$handheld" /v VobixDirectory /t REG_SZ /d Vobix /f > /dev/null
  wine reg add "$handheld" /v VobixFile /t REG_SZ /d VobixNotes.dat /f > /dev/null
  wine reg add 'HKLM\SOFTWARE\Tarnwick\Vobix! Viewer' /v VobixViewerHomePath /t REG_SZ \
    /d "$(winepath -w "$dist")\\" /f > /dev/null
  size='HKCU\Software\HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick\Vobix! Viewer\Vobix! Viewer'
  wine reg add "$size" /v StartupX /t REG_DWORD /d 540 /f > /dev/null
  wine reg add "$size" /v StartupY /t REG_DWORD /d 480 /f > /dev/null
  VOBIX_INSTAIDE_USERS=$(winepath -w "$users") wine "$dist/vobix-viewer.exe" > "$work/wine.log" 2>&1 &
  wine_pid=$!
  pids+=("$wine_pid")
  # On a screen without a window manager the window has no frame, as on
  # Linux; the picture is its client area with menus and bars.
  id=$(wait_window '^Vobix! Viewer')
  take_note "$id" "$work/first.png" 1 "2 3 4 5 6" ""
  take_note "$id" "$out/windows-window.png" 3 "2 3 4 5 6" "Home Right Right"
  kill "$wine_pid" 2> /dev/null || true
  echo "screenshots: windows-window.png in $out"
fi
