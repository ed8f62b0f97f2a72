# Writes the demo setup the README's run command starts the viewer on:
#   cmake -DDEMO_DIR=... -DMAKE_SAMPLE=... -DINSTAIDE=... -P make_demo.cmake
#
#   DEMO_DIR/registry.reg          the machine-wide settings (.reg export format)
#   DEMO_DIR/home/InstAide.dll     the install-aide stand-in
#   DEMO_DIR/home/InstAide.users   its users: name, tab, directory
#   DEMO_DIR/HotSync/<user>/Vobix/VobixNotes.dat   each user's notes
#   DEMO_DIR/config/               per-user settings of the demo run
foreach(var DEMO_DIR MAKE_SAMPLE INSTAIDE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_demo.cmake: ${var} is not set")
  endif()
endforeach()

set(sync "${DEMO_DIR}/HotSync")
file(MAKE_DIRECTORY "${DEMO_DIR}/home" "${DEMO_DIR}/config")

# Three handheld users: Zoe with the bundled sample notes (several), Adam
# with a few others, and Mel with a single note. Zoe synchronised last.
set(users "Zoe" "Adam" "Mel")
set(Zoe_args "")
set(Adam_args --notes 3 --variant adam)
set(Mel_args --notes 1 --variant mel)
set(users_text "# Handheld users of the demo: name, tab, the user's directory\n")
foreach(user IN LISTS users)
  file(MAKE_DIRECTORY "${sync}/${user}/Vobix")
  execute_process(COMMAND "${MAKE_SAMPLE}" "${sync}/${user}/Vobix/VobixNotes.dat" ${${user}_args}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_demo.cmake: the sample notes of ${user} could not be written")
  endif()
  string(APPEND users_text "${user}\t${sync}/${user}\n")
endforeach()
file(WRITE "${DEMO_DIR}/home/InstAide.users" "${users_text}")
file(COPY_FILE "${INSTAIDE}" "${DEMO_DIR}/home/InstAide.dll" ONLY_IF_DIFFERENT)

# Backslashes and quotes would need escaping in a .reg string.
foreach(path "${DEMO_DIR}")
  if(path MATCHES "[\\\\\"]")
    message(FATAL_ERROR "make_demo.cmake: the build directory's path holds a backslash or a quote")
  endif()
endforeach()
file(WRITE "${DEMO_DIR}/registry.reg"
"REGEDIT4

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]
\"LastSyncPath\"=\"${sync}/Zoe/Vobix/VobixNotes.dat\"
\"VobixDirectory\"=\"Vobix\"
\"VobixFile\"=\"VobixNotes.dat\"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]
\"VobixViewerHomePath\"=\"${DEMO_DIR}/home/\"
")
