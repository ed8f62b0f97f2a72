# cmake -DFILE_LIST=<file naming one source a line> [-DROOT=<source root>] -P check_includes.cmake
# cmake -DFILES=<a;b;...> [-DROOT=<source root>] -P check_includes.cmake
# add -DNO_SYSTEM_HEADERS=ON for the folders above platform/, and
# -DGUI_HEADERS=a.h,b.h for the window system's headers a window's folder
# may name besides (the Win32 window's <windows.h>, <commctrl.h>, ...)
#
# Reads the include lines of the given files and fails when one names its
# file by a path with a ".." step or from the root of the file system, or
# names it by a macro. A layer's headers are reached only through its
# include path (build/layers/<layer>/), which shows the layer and the layers
# below; a path that climbs out of the including file's folder would find a
# higher layer's header beside it and get past that.
#
# With NO_SYSTEM_HEADERS it also refuses a system's header (<unistd.h>,
# <sys/stat.h>, <windows.h>, ...): only platform/ speaks to the system. What
# is allowed in angle brackets: the C++ standard library's headers (names
# without a dot or a slash), the compiler's vector intrinsics (<*intrin.h>),
# and the libraries the program is built on: Qt, libspng, cairo, CLI11,
# nlohmann/json, GoogleTest and Google Benchmark.
if(DEFINED FILE_LIST)
  file(STRINGS "${FILE_LIST}" files)
elseif(DEFINED FILES)
  set(files ${FILES})
else()
  message(FATAL_ERROR "check_includes.cmake: give FILE_LIST or FILES")
endif()

# Whether an angle-bracket include names a header of the C++ library, the
# compiler's intrinsics or a library the program is built on.
function(vobix_library_header name out_var)
  set(ok FALSE)
  if(NOT name MATCHES "[./]")
    set(ok TRUE)  # <string>, <cstdio>, <QString>
  elseif(name MATCHES "^[a-z0-9]*intrin\\.h$")
    set(ok TRUE)  # <emmintrin.h>, <immintrin.h>
  elseif(name MATCHES "^(spng\\.h|zlib\\.h|cairo(-[a-z]+)?\\.h)$")
    set(ok TRUE)
  elseif(name MATCHES "^(Qt[A-Za-z]*|CLI|nlohmann|gtest|gmock|benchmark)/")
    set(ok TRUE)
  elseif(DEFINED GUI_HEADERS AND NOT GUI_HEADERS STREQUAL "")
    string(REPLACE "," ";" gui "${GUI_HEADERS}")
    list(FIND gui "${name}" found)
    if(NOT found EQUAL -1)
      set(ok TRUE)
    endif()
  endif()
  set(${out_var} ${ok} PARENT_SCOPE)
endfunction()

set(faults "")
set(system_faults "")
set(message_text "")
foreach(path IN LISTS files)
  if(path STREQUAL "")
    continue()
  endif()
  set(shown "${path}")
  if(DEFINED ROOT)
    file(RELATIVE_PATH relative "${ROOT}" "${path}")
    if(NOT relative MATCHES "^\\.\\./")
      set(shown "${relative}")
    endif()
  endif()
  # The directive lines only (a source's other lines are of no concern here).
  file(STRINGS "${path}" lines ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?([ \t<\"].*)?$")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include(_next)?[ \t]*" "" operand "${line}")
    set(name "")
    if(operand MATCHES "^\"([^\"]*)\"")
      set(name "${CMAKE_MATCH_1}")
    elseif(operand MATCHES "^<([^>]*)>")
      set(name "${CMAKE_MATCH_1}")
    endif()
    if(NOT name STREQUAL "")
      if(name MATCHES "(^|/)\\.\\.(/|$)" OR name MATCHES "^/" OR name MATCHES "\\\\")
        string(APPEND faults "  ${shown}: ${line}\n")
      elseif(NO_SYSTEM_HEADERS AND operand MATCHES "^<")
        vobix_library_header("${name}" allowed)
        if(NOT allowed)
          string(APPEND system_faults "  ${shown}: ${line}\n")
        endif()
      endif()
    else()
      string(APPEND faults "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(NOT system_faults STREQUAL "")
  string(APPEND message_text
    "These include lines name a system's header above platform/; only platform/ speaks to the "
    "system: add what is needed to the platform's interfaces (platform/*.h) and implement it in "
    "platform/posix/ and platform/win32/:\n${system_faults}")
endif()
if(NOT faults STREQUAL "")
  string(APPEND message_text "These include lines leave the including file's layer by their path; include a header "
    "by its path from the source root (\"bitmap/dib.h\"), from a layer at or below:\n${faults}")
endif()
if(NOT message_text STREQUAL "")
  message(FATAL_ERROR "${message_text}")
endif()
