# Run by `cmake --install`: writes the two desktop entries, with the launchers'
# full paths under the prefix chosen now, and installs them.
# Expects ENTRY_TEMPLATES (template=id pairs), APP_ID, BINDIR, APPS_DIR and
# STAGE_DIR, a folder of the build tree for the written entries.
cmake_policy(VERSION 3.25)
foreach(dir_var BINDIR APPS_DIR)
  if(NOT IS_ABSOLUTE "${${dir_var}}")
    set(${dir_var} "${CMAKE_INSTALL_PREFIX}/${${dir_var}}")
  endif()
endforeach()
# A folder of this install's own: installs may run side by side.
string(RANDOM LENGTH 16 stage)
set(stage "${STAGE_DIR}/${stage}")
foreach(entry ${ENTRY_TEMPLATES})
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 template)
  list(GET entry 1 id)
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${stage}/${id}.desktop" "${text}")
  # As every installed file: DESTDIR honoured, the modes of install(FILES).
  file(INSTALL "${stage}/${id}.desktop" DESTINATION "${APPS_DIR}")
endforeach()
file(REMOVE_RECURSE "${stage}")
