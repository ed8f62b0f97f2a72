#!/usr/bin/env bash
# Checks installed programs and libraries for the hardening the build asks
# for, reading only what binutils shows (readelf, objdump):
#   PIE                 an executable is position independent (shared
#                       libraries always are);
#   RELRO               a GNU_RELRO segment;
#   BIND_NOW            every symbol bound at load time (BIND_NOW, or the
#                       NOW flag);
#   stack protector     __stack_chk_fail is called;
#   fortified calls     a __*_chk function of the C library is called, or no
#                       call the C library could check is made;
#   control flow        main (or, in a library, each exported function)
#                       starts with an endbr64 landing pad.
# A fortified call appears only where the compiler knows a buffer's size, so
# a program whose every call copies into buffers of unknown size shows none
# although it was built with _FORTIFY_SOURCE. Such a program is reported, and
# the check fails only when none of the files given shows a fortified call:
# the flag is set for the whole build, not per program.
#
# Usage: check-hardening.sh FILE...   Exits 1 when a check fails.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 FILE..." >&2
  exit 64
fi

libc="$(gcc -print-file-name=libc.so.6 2>/dev/null || true)"
[ -f "$libc" ] || libc=/lib/x86_64-linux-gnu/libc.so.6
# The C library's checked functions, by the name of the plain one.
mapfile -t checkable < <(readelf --dyn-syms -W "$libc" |
  sed -n 's/.* __\([a-z0-9_]*\)_chk@.*/\1/p' | sort -u)

status=0
fortified_somewhere=0
fortifiable_somewhere=0

fail() {
  echo "  $1: no, $2"
  status=1
}

for file in "$@"; do
  echo "$file:"
  if ! header="$(readelf -hW "$file" 2>/dev/null)"; then
    fail "ELF" "not an ELF file"
    continue
  fi
  dynamic="$(readelf -dW "$file")"
  segments="$(readelf -lW "$file")"
  imports="$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u)"
  executable=0
  if grep -q 'Type: *EXEC' <<<"$header"; then
    fail "PIE" "a fixed-address executable"
    executable=1
  elif grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic"; then
    echo "  PIE: yes"
    executable=1
  else
    echo "  PIE: shared library"
  fi

  if grep -q '^ *GNU_RELRO' <<<"$segments"; then echo "  RELRO: yes"; else fail "RELRO" "no GNU_RELRO segment"; fi

  if grep -qE '\(BIND_NOW\)|\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic"; then
    echo "  BIND_NOW: yes"
  else
    fail "BIND_NOW" "symbols are bound lazily"
  fi

  if grep -qx '__stack_chk_fail' <<<"$imports"; then
    echo "  stack protector: yes"
  else
    fail "stack protector" "__stack_chk_fail is never called"
  fi

  protected=()
  unprotected=()
  for name in "${checkable[@]}"; do
    if grep -qx "__${name}_chk" <<<"$imports"; then protected+=("$name"); fi
    if grep -qx "$name" <<<"$imports"; then unprotected+=("$name"); fi
  done
  if [ "${#protected[@]}" -gt 0 ]; then
    echo "  fortified calls: yes (${protected[*]})"
    fortified_somewhere=1
  elif [ "${#unprotected[@]}" -gt 0 ]; then
    echo "  fortified calls: none seen; every call of ${unprotected[*]} writes to a buffer of unknown size"
    fortifiable_somewhere=1
  else
    echo "  fortified calls: nothing to fortify"
  fi

  if [ "$executable" -eq 1 ]; then
    entries=(main)
  else
    mapfile -t entries < <(readelf --dyn-syms -W "$file" |
      awk '$4 == "FUNC" && $5 == "GLOBAL" && $7 != "UND" && $8 !~ /^_Z/ { sub(/@.*/, "", $8); print $8 }' | sort -u)
  fi
  missing=()
  for entry in "${entries[@]}"; do
    first="$(objdump -d --no-show-raw-insn --disassemble="$entry" "$file" 2>/dev/null |
      awk -v sym="<$entry>:" 'found && NF > 1 && !done { print $2; done = 1 } index($0, sym) { found = 1 }')"
    [ "$first" = "endbr64" ] || missing+=("$entry")
  done
  if [ "${#entries[@]}" -eq 0 ]; then
    echo "  control flow: no entry point to look at"
  elif [ "${#missing[@]}" -eq 0 ]; then
    echo "  control flow: yes (${entries[*]})"
  else
    fail "control flow" "no endbr64 at ${missing[*]}"
  fi
done

if [ "$fortified_somewhere" -eq 0 ] && [ "$fortifiable_somewhere" -eq 1 ]; then
  echo "no file shows a fortified call: the build is not using _FORTIFY_SOURCE"
  status=1
fi
exit "$status"
