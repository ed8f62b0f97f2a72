#!/usr/bin/env bash
# Runs vobix-export.exe under Wine and the Linux vobix-export on the same note
# files, made here by vobix-make-sample (and cut or spoilt from them), and
# compares what they give: the --json output (line ends aside: Windows writes
# CR LF), the list of files written, the exit statuses, and every .bmp and PNG
# file byte for byte. Standard error is not compared: the systems word their
# reasons differently; but where a comparison differs, both programs'
# standard error is printed with it, so that the reason is not lost. Last,
# that the Windows program refuses --format pdf (its build has no PDF
# library).
#
# Usage: compare_exports.sh WINDOWS_EXE LINUX_EXPORT MAKE_SAMPLE WORKDIR
# Wine must be set up (WINEPREFIX); the note files are named by relative
# paths, so that both programs see the same names.
set -uo pipefail
if [ "$#" -ne 4 ]; then
  echo "usage: $0 WINDOWS_EXE LINUX_EXPORT MAKE_SAMPLE WORKDIR" >&2
  exit 64
fi
exe=$(realpath "$1")
linux=$(realpath "$2")
sample=$(realpath "$3")
work=$4
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work"

# The corpus: every depth, compressed and not, own colour tables, other
# users' notes, an empty database, cut and spoilt files, a missing file and
# a folder.
"$sample" corpus/VobixNotes.dat > /dev/null
"$sample" corpus/adam.dat --notes 3 --variant Adam > /dev/null
"$sample" corpus/many.dat --notes 60 --variant many > /dev/null
"$sample" corpus/none.dat --notes 0 > /dev/null
head -c 3000 corpus/VobixNotes.dat > corpus/cut.dat
head -c 8 corpus/VobixNotes.dat > corpus/leading.dat
printf 'no note file\r\n\x1a' > corpus/text.dat
: > corpus/empty.dat
mkdir -p corpus/folder.dat
notes=(corpus/VobixNotes.dat corpus/adam.dat corpus/many.dat corpus/none.dat corpus/cut.dat
       corpus/leading.dat corpus/text.dat corpus/empty.dat corpus/folder.dat corpus/missing.dat)
option_sets=("" "--format png" "--format png --scale 3" "--scale 2 --all-bitmaps" "--all-bitmaps --format png")

passed=0
failed=0
# The standard error of the last run of each program, printed with a
# comparison that differs.
: > win.err
: > linux.err
show_err() {  # label, file
  if [ -s "$2" ]; then
    echo "  $1 standard error:"
    tr -d '\r' < "$2" | sed 's/^/    /'
  else
    echo "  $1 standard error: (empty)"
  fi
}
check() {  # what, then a command that succeeds when both agree
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $what"
    show_err Windows win.err
    show_err Linux linux.err
    failed=$((failed + 1))
  fi
}
same_files() { diff <(tr -d '\r' < "$1") "$2" > /dev/null; }

for note in "${notes[@]}"; do
  wine "$exe" --json "$note" > win.json 2> win.err
  win_status=$?
  "$linux" --json "$note" > linux.json 2> linux.err
  linux_status=$?
  check "--json $note: exit $win_status on Windows, $linux_status on Linux" \
    test "$win_status" -eq "$linux_status"
  check "--json $note: output" same_files win.json linux.json

  for i in "${!option_sets[@]}"; do
    read -r -a options <<< "${option_sets[$i]}"
    win_out=out/win/$i/$(basename "$note")
    linux_out=out/linux/$i/$(basename "$note")
    wine "$exe" "${options[@]}" "$note" "$win_out" > win.list 2> win.err
    win_status=$?
    "$linux" "${options[@]}" "$note" "$linux_out" > linux.list 2> linux.err
    linux_status=$?
    what="${options[*]} $note"
    check "$what: exit $win_status on Windows, $linux_status on Linux" \
      test "$win_status" -eq "$linux_status"
    check "$what: files listed" same_files win.list <(sed "s|^out/linux/|out/win/|" linux.list)
    if [ -d "$linux_out" ] || [ -d "$win_out" ]; then
      check "$what: files written, byte for byte" diff -r "$win_out" "$linux_out"
    fi
  done
done

# The same export with the folder given as a drive-letter path and as an
# absolute path that starts with '/' (a path, not an option).
: > linux.err
wine "$exe" corpus/VobixNotes.dat "Z:$PWD/out/drive" > /dev/null 2> win.err
check "a Z:\\ output folder" diff -r out/drive out/linux/0/VobixNotes.dat
wine "$exe" corpus/VobixNotes.dat "$PWD/out/slash" > /dev/null 2> win.err
check "an output folder starting with /" diff -r out/slash out/linux/0/VobixNotes.dat
# Names outside ASCII, with spaces, as backslashed drive-letter paths: the
# arguments reach the program as the C runtime splits its UTF-16 command line.
mkdir -p "out/Zoë's notes"
cp corpus/VobixNotes.dat "out/Zoë's notes/Notizen ä.dat"
wine "$exe" "Z:${PWD//\//\\}\\out\\Zoë's notes\\Notizen ä.dat" "Z:${PWD//\//\\}\\out\\Ausgabe é" > /dev/null 2> win.err
check "non-ASCII names with spaces as Z:\\ paths" diff -r "out/Ausgabe é" out/linux/0/VobixNotes.dat

# The Windows build makes no PDF: --format pdf is a wrong command line there,
# said before the note file is read, and no file is written.
wine "$exe" --format pdf corpus/VobixNotes.dat out/win.pdf > /dev/null 2> win.err
win_status=$?
check "--format pdf on Windows: exit $win_status, 64 wanted" test "$win_status" -eq 64
check "--format pdf on Windows: said plainly" grep -q "this build of vobix-export makes no PDF" win.err
check "--format pdf on Windows: no file" test ! -e out/win.pdf

echo "compare_exports: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
