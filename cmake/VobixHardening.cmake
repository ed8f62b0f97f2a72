# Debian's usual hardening for optimised builds (Release and RelWithDebInfo,
# the type the scripts build): stack protector, fortified libc calls (these
# need optimisation), stack clash protection, control-flow protection
# (endbr instructions), and read-only relocations bound at load time.
#
# Left out of sanitizer builds (the fuzz build is one): AddressSanitizer
# replaces the fortified libc calls with its own checks and does not go
# together with _FORTIFY_SOURCE, and its instrumentation already guards the
# stack.
option(VOBIX_HARDENING "Build optimised builds with the usual hardening flags" ON)

if(VOBIX_HARDENING AND NOT VOBIX_SANITIZE)
  set(_vobix_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${_vobix_optimised}:-fstack-protector-strong>"
    "$<${_vobix_optimised}:-fstack-clash-protection>"
    "$<${_vobix_optimised}:-fcf-protection>"
    # -U first: some compilers define _FORTIFY_SOURCE themselves.
    "$<$<AND:${_vobix_optimised},$<COMPILE_LANGUAGE:C,CXX>>:-U_FORTIFY_SOURCE>"
    "$<$<AND:${_vobix_optimised},$<COMPILE_LANGUAGE:C,CXX>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(
    "$<${_vobix_optimised}:LINKER:-z,relro>"
    "$<${_vobix_optimised}:LINKER:-z,now>")
endif()
