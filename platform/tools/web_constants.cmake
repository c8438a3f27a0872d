# host_constants.js, the numbers the browser host's scripts share with its C++,
# written by web_constants from the headers into the build folder; the web
# preset's build takes it from its build-time tools' folder.
add_executable(web_constants ${CMAKE_CURRENT_LIST_DIR}/web_constants.cpp)
target_include_directories(web_constants PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include
                                                 ${CMAKE_CURRENT_LIST_DIR}/../web/include)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/host_constants.js
  COMMAND web_constants ${CMAKE_BINARY_DIR}/host_constants.js
  DEPENDS web_constants
  COMMENT "Writing host_constants.js"
  VERBATIM)
add_custom_target(host_constants ALL DEPENDS ${CMAKE_BINARY_DIR}/host_constants.js)
