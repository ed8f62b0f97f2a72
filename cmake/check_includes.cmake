# cmake -DFILE_LIST=<file naming one source a line> [-DROOT=<source root>] -P check_includes.cmake
# cmake -DFILES=<a;b;...> [-DROOT=<source root>] -P check_includes.cmake
#
# Reads the include lines of the given files and fails when one names its
# file by a path with a ".." step or from the root of the file system, or
# names it by a macro. A layer's headers are reached only through its
# include path (build/layers/<layer>/), which shows the layer and the layers
# below; a path that climbs out of the including file's folder would find a
# higher layer's header beside it and get past that.
if(DEFINED FILE_LIST)
  file(STRINGS "${FILE_LIST}" files)
elseif(DEFINED FILES)
  set(files ${FILES})
else()
  message(FATAL_ERROR "check_includes.cmake: give FILE_LIST or FILES")
endif()

set(faults "")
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
      endif()
    else()
      string(APPEND faults "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR
    "These include lines leave the including file's layer by their path; include a header "
    "by its path from the source root (\"bitmap/dib.h\"), from a layer at or below:\n${faults}")
endif()
