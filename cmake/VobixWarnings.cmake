# The project's warning set for its own code. CI builds turn warnings into
# errors (-DVOBIX_WERROR=ON); users' builds only show them, so a newer
# compiler's new warning never stops a build from source.
option(VOBIX_WERROR "Treat warnings in the project's own code as errors" OFF)

# vobix_set_warnings(target): the project's warning set for its own code.
function(vobix_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12's -Wrestrict warns of an overlap in std::string's own
    # concatenation that cannot happen (GCC bug 105329); it shows in the
    # mingw-w64 build's inlining only.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VOBIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
