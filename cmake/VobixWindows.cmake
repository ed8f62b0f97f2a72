# The Windows build (cross-built with mingw-w64, see
# cmake/toolchain-mingw-w64.cmake and scripts/build-windows.sh): the
# programs link statically, so that they import only DLLs every Windows has,
# and carry the PE hardening flags; the header-only libraries and GoogleTest
# come from the build machine's Debian packages.
if(NOT WIN32)
  return()
endif()

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
# The C++ runtime, libgcc and winpthread go inside each program and DLL.
add_link_options(-static -static-libgcc -static-libstdc++)

option(VOBIX_HARDENING "Build optimised builds with the usual hardening flags" ON)
if(VOBIX_HARDENING)
  # ASLR with 64-bit addresses, DEP, and the stack protector (its runtime,
  # libssp, linked in statically).
  add_compile_options(-fstack-protector-strong
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat
                   -fstack-protector-strong)
  # The guard drawn without the crypto provider (platform/win32/stack_guard.cpp),
  # before libssp would draw it.
  add_library(vobix_stack_guard STATIC "${PROJECT_SOURCE_DIR}/platform/win32/stack_guard.cpp")
  target_compile_options(vobix_stack_guard PRIVATE -fno-stack-protector)
  set_property(TARGET vobix_stack_guard PROPERTY VOBIX_LAYER platform)
  add_link_options(LINKER:--undefined=vobix_stack_guard_drawn)
  link_libraries(vobix_stack_guard -l:libssp.a -ladvapi32)
endif()

# CLI11 and nlohmann/json are headers only: the Debian packages' headers,
# seen through a folder of their own (the build machine's /usr/include must
# not come before mingw's).
set(_vobix_header_only "${PROJECT_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${_vobix_header_only}")
foreach(dir CLI nlohmann)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/build-windows.sh installs it")
  endif()
  if(NOT EXISTS "${_vobix_header_only}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${_vobix_header_only}/${dir}" SYMBOLIC)
  endif()
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${_vobix_header_only}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_vobix_header_only}")

# libspng from its source (third_party/libspng) over mingw's static zlib.
set(ZLIB_USE_STATIC_LIBS ON)
add_subdirectory(third_party/libspng)
set_property(TARGET vobix_spng PROPERTY VOBIX_THIRD_PARTY TRUE)

# GoogleTest from Debian's source package, built for Windows.
if(VOBIX_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Its own build defines GTest::gtest, GTest::gtest_main and GTest::gmock.
endif()
