# egavga.bgi, the display-driver file, written into the game folder by mkdriver.
# The tool is built from the driver-file sources alone, so the run-time file
# does not wait for the rest of the platform.
add_executable(mkdriver ${CMAKE_CURRENT_LIST_DIR}/mkdriver.cpp
                        ${CMAKE_CURRENT_LIST_DIR}/../core/video/driver_file.cpp)
target_include_directories(mkdriver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../include)

add_custom_command(
  OUTPUT ${GAME_DIR}/egavga.bgi
  COMMAND mkdriver ${GAME_DIR}/egavga.bgi
  DEPENDS mkdriver
  COMMENT "Writing egavga.bgi")
add_custom_target(runtime_driver ALL DEPENDS ${GAME_DIR}/egavga.bgi)
