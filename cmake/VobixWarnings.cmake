# The project's warning set for its own code. CI builds turn warnings into
# errors (-DVOBIX_WERROR=ON); users' builds only show them, so a newer
# compiler's new warning never stops a build from source.
option(VOBIX_WERROR "Treat warnings in the project's own code as errors" OFF)

# vobix_set_warnings(target): the project's warning set for its own code.
function(vobix_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(VOBIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
