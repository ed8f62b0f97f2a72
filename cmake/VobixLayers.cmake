# Include access by layer. Every header of the project is included by its
# path from the source root ("bitmap/dib.h"). The targets of a layer do not
# get the source root on their include path: each gets a folder of the build
# tree, build/layers/<layer>/, that holds its own layer's folder and the
# folders of the layers below it as symbolic links, and nothing else. An
# include that runs up a layer (a bitmap source including
# "app/vobix_viewer_app.h") then finds no file and the build fails.
#
# A quoted include is looked up beside the including file first, so a path
# that climbs out of the folder ("../app/vobix_viewer_app.h") would get past
# the include path: before a layer's targets compile, the build reads every
# include line of the layer's folder and refuses one whose path holds a ".."
# step or starts at the root (check_includes.cmake).
#
# The view is private to the layer's own targets and passed on to nothing:
# a target above gets its own view, and linking a higher layer's library
# gives a lower one none of its headers. Tools, tests, benchmarks and fuzz
# targets sit beside the layers and keep the source root on their include
# path (their folders' CMakeLists say so). vobix_check_layers() at the end
# of the configuration refuses a target built in a layer's folder that is not
# the layer's, a layer target with a source folder on its include path, and
# one that links a target of a higher layer or one of the tools'.

# The layers, bottom up, and for each the layers it may include besides its
# own. The renderer and the application object are side by side: neither
# includes the other.
set(VOBIX_LAYERS platform bitmap notedb render app ui win32ui)
set(VOBIX_LAYER_BELOW_platform "")
set(VOBIX_LAYER_BELOW_bitmap platform)
set(VOBIX_LAYER_BELOW_notedb platform bitmap)
set(VOBIX_LAYER_BELOW_render platform bitmap notedb)
set(VOBIX_LAYER_BELOW_app platform bitmap notedb)
set(VOBIX_LAYER_BELOW_ui platform bitmap notedb render app)
# The Win32 window beside the Qt one: the same layers below, neither sees
# the other.
set(VOBIX_LAYER_BELOW_win32ui platform bitmap notedb render app)

set(VOBIX_LAYER_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake")

# The folder of the build tree that a layer's targets see as their include
# path; made (and mended, should the layers above change) on the first call.
function(vobix_layer_view layer out_var)
  set(view "${PROJECT_BINARY_DIR}/layers/${layer}")
  get_property(made GLOBAL PROPERTY VOBIX_LAYER_VIEW_MADE_${layer})
  if(NOT made)
    set(allowed ${layer} ${VOBIX_LAYER_BELOW_${layer}})
    file(MAKE_DIRECTORY "${view}")
    # Nothing stays in the view that the layer may not see.
    file(GLOB present LIST_DIRECTORIES true RELATIVE "${view}" "${view}/*")
    foreach(entry IN LISTS present)
      if(NOT entry IN_LIST allowed)
        file(REMOVE "${view}/${entry}")
      endif()
    endforeach()
    foreach(shown IN LISTS allowed)
      set(link "${view}/${shown}")
      set(source "${PROJECT_SOURCE_DIR}/${shown}")
      set(current "")
      if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" current)
      endif()
      if(NOT current STREQUAL source)
        file(REMOVE "${link}")
        file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY VOBIX_LAYER_VIEW_MADE_${layer} TRUE)
  endif()
  set(${out_var} "${view}" PARENT_SCOPE)
endfunction()

# The check of a layer's include lines: a target that every target of the
# layer waits for. It runs again when a file of the layer changes; a file
# added or removed makes CMake list the folder again. Above platform/ (and
# in tools/, which sits beside the layers) a system's header is refused too.
function(vobix_layer_include_check layer out_var)
  set(check vobix_include_check_${layer})
  if(NOT TARGET ${check})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${layer}/*.h" "${PROJECT_SOURCE_DIR}/${layer}/*.hpp"
      "${PROJECT_SOURCE_DIR}/${layer}/*.cpp" "${PROJECT_SOURCE_DIR}/${layer}/*.c"
      "${PROJECT_SOURCE_DIR}/${layer}/*.inc")
    list(SORT files)
    set(list_file "${PROJECT_BINARY_DIR}/layers/${layer}.files")
    list(JOIN files "\n" content)
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${content}\n" @ONLY)
    set(stamp "${PROJECT_BINARY_DIR}/layers/${layer}.checked")
    set(no_system_headers ON)
    set(gui_headers "")
    if(layer STREQUAL "platform")
      set(no_system_headers OFF)
    elseif(layer STREQUAL "win32ui")
      # The Win32 window speaks to the window system as ui/ speaks to Qt:
      # the GUI's own headers only (windows, GDI, the common controls and
      # dialogs, the shell's drop and open calls). Files, the registry,
      # libraries and the rest still go through platform/.
      set(gui_headers "windows.h,commctrl.h,commdlg.h,shellapi.h")
    endif()
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -DFILE_LIST=${list_file} -DROOT=${PROJECT_SOURCE_DIR}
              -DNO_SYSTEM_HEADERS=${no_system_headers} "-DGUI_HEADERS=${gui_headers}"
              -P ${VOBIX_LAYER_CHECK_SCRIPT}
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS ${files} "${list_file}" ${VOBIX_LAYER_CHECK_SCRIPT}
      COMMENT "Checking the include lines of ${layer}/"
      VERBATIM)
    add_custom_target(${check} DEPENDS "${stamp}")
  endif()
  set(${out_var} ${check} PARENT_SCOPE)
endfunction()

# vobix_layer(target layer): the target belongs to the layer. It sees its own
# layer's headers and those of the layers below, and compiles only after the
# layer's include lines have been checked.
function(vobix_layer target layer)
  if(NOT layer IN_LIST VOBIX_LAYERS)
    message(FATAL_ERROR "vobix_layer: ${layer} is not one of the layers ${VOBIX_LAYERS}")
  endif()
  vobix_layer_view(${layer} view)
  target_include_directories(${target} PRIVATE "${view}")
  vobix_layer_include_check(${layer} check)
  add_dependencies(${target} ${check})
  set_property(TARGET ${target} PROPERTY VOBIX_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY VOBIX_LAYER_TARGETS ${target})
endfunction()

# vobix_tool(target): a tool's target (tools/ sits beside the layers, with
# the source root on its include path); it compiles only after the include
# lines of tools/ have been checked for system headers.
function(vobix_tool target)
  vobix_layer_include_check(tools check)
  add_dependencies(${target} ${check})
endfunction()

# The compiled targets of a folder and of the folders below it.
function(vobix_folder_targets folder out_var)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subfolders)
    vobix_folder_targets("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# Called once all targets exist. Every target compiled from a layer's folder
# belongs to that layer, none has a folder of the source tree on its include
# path beside its view, and a layer target links only targets of its own
# layer or of the layers below, and libraries from outside the project.
function(vobix_check_layers)
  foreach(layer IN LISTS VOBIX_LAYERS)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${layer}/CMakeLists.txt")
      continue()
    endif()
    if(NOT TARGET vobix_include_check_${layer})
      continue()
    endif()
    vobix_folder_targets("${PROJECT_SOURCE_DIR}/${layer}" targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY" OR target MATCHES "^vobix_include_check_")
        continue()
      endif()
      get_target_property(target_layer ${target} VOBIX_LAYER)
      if(NOT target_layer STREQUAL layer)
        message(FATAL_ERROR "${target} is built in ${layer}/ but is not one of its layer's targets: "
                            "call vobix_layer(${target} ${layer})")
      endif()
    endforeach()
  endforeach()

  get_property(targets GLOBAL PROPERTY VOBIX_LAYER_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} VOBIX_LAYER)
    set(allowed ${layer} ${VOBIX_LAYER_BELOW_${layer}})
    get_target_property(folders ${target} INCLUDE_DIRECTORIES)
    foreach(folder IN LISTS folders)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${folder}" NORMALIZE in_build)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE in_sources)
      if(in_sources AND NOT in_build)
        message(FATAL_ERROR "${target} (${layer}/) has ${folder} on its include path: "
                            "a layer's targets see the sources through build/layers/${layer}/ only")
      endif()
    endforeach()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(linked IN LISTS links)
      if(NOT TARGET "${linked}")
        continue()
      endif()
      get_target_property(imported ${linked} IMPORTED)
      get_target_property(third_party ${linked} VOBIX_THIRD_PARTY)
      if(imported OR third_party)
        continue()
      endif()
      get_target_property(linked_layer ${linked} VOBIX_LAYER)
      if(NOT linked_layer)
        message(FATAL_ERROR "${target} (${layer}/) links ${linked}, which belongs to no layer: "
                            "a layer links only its own and the lower layers' libraries")
      elseif(NOT linked_layer IN_LIST allowed)
        list(JOIN allowed "/, " shown)
        message(FATAL_ERROR "${target} (${layer}/) links ${linked} of ${linked_layer}/: "
                            "${layer}/ may use only ${shown}/")
      endif()
    endforeach()
  endforeach()
endfunction()
