# turtles_program(NAME LIBRARY library HEADER header CLASS class
#                  TITLE title WINDOW_CLASS window_class [RECORDED])
#
# Builds a program for every host that is built: the window's executable in
# the game folder when the window host is built, and the program's part of the
# page's module in the web build (see turtles_web_module). The program is its
# library; its class has a main() and is run on a fresh instance. Its window
# has the title, the class its desktop entry names (StartupWMClass) and the
# game's icon (window_icon, made by mkicon: desktop/mkicon.cmake). A RECORDED
# program's sessions are recorded and kept, and it takes the options that
# replay, verify and share them (platform/sessions).
set(TURTLES_WINDOW_ICON_SIZE 64 CACHE INTERNAL "")
set(TURTLES_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated CACHE INTERNAL "")
function(turtles_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECORDED" "LIBRARY;HEADER;CLASS;TITLE;WINDOW_CLASS" "")
  if(NOT arg_LIBRARY OR NOT arg_HEADER OR NOT arg_CLASS OR NOT arg_TITLE OR NOT arg_WINDOW_CLASS)
    message(FATAL_ERROR
            "turtles_program(${name}): LIBRARY, HEADER, CLASS, TITLE and WINDOW_CLASS are needed")
  endif()
  set(PROGRAM_NAME ${name})
  set(PROGRAM_HEADER ${arg_HEADER})
  set(PROGRAM_CLASS ${arg_CLASS})
  set(PROGRAM_TITLE ${arg_TITLE})
  set(PROGRAM_WINDOW_CLASS ${arg_WINDOW_CLASS})
  set(WINDOW_ICON_SIZE ${TURTLES_WINDOW_ICON_SIZE})
  if(arg_RECORDED)
    set(PROGRAM_RECORDED true)
  else()
    set(PROGRAM_RECORDED false)
  endif()
  if(TARGET platform_window)
    set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
    configure_file(${TURTLES_PLATFORM_DIR}/window/main.cpp.in ${main} @ONLY)
    add_executable(${name} ${main})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARY} platform_sessions)
    target_include_directories(${name} PRIVATE ${TURTLES_GENERATED_DIR})
    add_dependencies(${name} window_icon)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GAME_DIR})
    foreach(files runtime_driver runtime_fonts)
      if(TARGET ${files})
        add_dependencies(${name} ${files})
      endif()
    endforeach()
  endif()
  if(TARGET platform_web)
    set_property(GLOBAL APPEND PROPERTY TURTLES_WEB_LIBRARIES ${arg_LIBRARY})
    set_property(GLOBAL APPEND PROPERTY TURTLES_WEB_PROGRAMS ${name})
    set_property(GLOBAL PROPERTY TURTLES_WEB_HEADER_${name} ${arg_HEADER})
    set_property(GLOBAL PROPERTY TURTLES_WEB_CLASS_${name} ${arg_CLASS})
  endif()
endfunction()

# turtles_web_module(TARGET): the page's module, every program that
# turtles_program named in it, run by name from the page (web_run).
function(turtles_web_module target)
  get_property(libraries GLOBAL PROPERTY TURTLES_WEB_LIBRARIES)
  get_property(programs GLOBAL PROPERTY TURTLES_WEB_PROGRAMS)
  set(PROGRAM_INCLUDES "")
  set(PROGRAM_CASES "")
  foreach(name ${programs})
    get_property(header GLOBAL PROPERTY TURTLES_WEB_HEADER_${name})
    get_property(class GLOBAL PROPERTY TURTLES_WEB_CLASS_${name})
    string(APPEND PROGRAM_INCLUDES "#include \"${header}\"\n")
    string(APPEND PROGRAM_CASES "  if (program == \"${name}\")\n"
           "    return platform::run_in_page([] { ${class} p; p.main(); });\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  configure_file(${TURTLES_PLATFORM_DIR}/web/programs.cpp.in ${source} @ONLY)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${libraries} platform_web platform_web_page)
endfunction()
