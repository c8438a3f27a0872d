# mkicon: draws the title figure with the game's own code in the headless host
# and writes the icons with the platform's PNG writer. A build-time tool, of the
# desktop's icons here and of the web app's in the build-time tools' build.
add_executable(mkicon ${CMAKE_CURRENT_LIST_DIR}/mkicon.cpp)
target_link_libraries(mkicon PRIVATE turtles_game platform_headless platform_internals platform_png)

# The windows' icon, compiled into the programs (turtles_program): the same
# figure as RGBA bytes.
if(TARGET platform_window)
  set(window_icon ${TURTLES_GENERATED_DIR}/window_icon.inc)
  add_custom_command(
    OUTPUT ${window_icon}
    COMMAND mkicon --window-icon ${GAME_DIR} ${window_icon} ${TURTLES_WINDOW_ICON_SIZE}
    DEPENDS mkicon ${GAME_DIR}/egavga.bgi
    COMMENT "Drawing the windows' icon from the title figure"
    VERBATIM)
  add_custom_target(window_icon DEPENDS ${window_icon})
  if(TARGET runtime_driver)
    add_dependencies(window_icon runtime_driver)
  endif()
endif()
