# mkicon: draws the title figure with the game's own code in the headless host
# and writes the icons with the platform's PNG writer. A build-time tool, of the
# desktop's icons here and of the web app's in the build-time tools' build.
add_executable(mkicon ${CMAKE_CURRENT_LIST_DIR}/mkicon.cpp)
target_link_libraries(mkicon PRIVATE turtles_game platform_headless platform_internals platform_png)
