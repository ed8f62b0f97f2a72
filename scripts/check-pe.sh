#!/usr/bin/env bash
# Checks Windows programs and DLLs (PE files) for what the Windows build
# promises, reading their headers with objdump -p:
#   imports      only DLLs that every Windows has: the system's own
#                (KERNEL32, ADVAPI32, USER32, SHELL32, the C runtime
#                msvcrt and the api-ms-win-* sets), nothing that a
#                runtime or a library would have to bring (zlib1.dll,
#                libstdc++-6.dll, libwinpthread-1.dll, libssp-0.dll, ...);
#   ASLR         DllCharacteristics has DYNAMIC_BASE and HIGH_ENTROPY_VA;
#   DEP          DllCharacteristics has NX_COMPAT;
#   stack protector  the statically linked libssp is in the file: its
#                __stack_chk_fail symbol, or (in a stripped file) the message
#                that __stack_chk_fail prints.
# Usage: check-pe.sh FILE...   Exits 1 when a check fails.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 FILE..." >&2
  exit 64
fi
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
command -v "$objdump" > /dev/null || objdump=objdump

system_dll='^(kernel32|advapi32|user32|gdi32|shell32|ole32|oleaut32|comdlg32|comctl32|shlwapi|ws2_32|bcrypt|crypt32|version|winspool\.drv|msvcrt|ucrtbase|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for file in "$@"; do
  echo "$file:"
  header=$("$objdump" -p "$file")
  mapfile -t dlls < <(sed -n 's/^\s*DLL Name: //p' <<< "$header")
  for dll in "${dlls[@]}"; do
    if grep -qiE "$system_dll" <<< "$dll"; then
      echo "  imports $dll: system DLL"
    else
      echo "  imports $dll: no, not a DLL every Windows has"
      status=1
    fi
  done
  characteristics=$(sed -n 's/^DllCharacteristics\s*//p' <<< "$header" | head -n1)
  value=$((16#${characteristics:-0}))
  check_flag() {
    if (( value & $1 )); then echo "  $2: yes"; else echo "  $2: no"; status=1; fi
  }
  check_flag 0x0040 "ASLR (DYNAMIC_BASE)"
  check_flag 0x0020 "ASLR (HIGH_ENTROPY_VA)"
  check_flag 0x0100 "DEP (NX_COMPAT)"
  if "$objdump" -t "$file" 2> /dev/null | grep '__stack_chk_fail' > /dev/null ||
     grep -a 'stack smashing detected' "$file" > /dev/null; then
    echo "  stack protector: yes"
  else
    echo "  stack protector: no"
    status=1
  fi
done
exit "$status"
