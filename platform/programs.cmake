# turtles_program(NAME LIBRARY library HEADER header CLASS class
#                  TITLE title WINDOW_CLASS window_class [RECORDED] [KEEPS_WINDOW])
#
# Builds a program for every host that is built: the window's executable in
# the game folder when the window host is built, and the program's part of the
# page's module in the web build (see turtles_web_module). The program is its
# library; its class has a main() and is run on a fresh instance. Its window
# has the title, the class its desktop entry names (StartupWMClass) and the
# game's icon (window_icon, made by mkicon: desktop/mkicon.cmake). A RECORDED
# program's sessions are recorded and kept, and it takes the options that
# replay, verify and share them (platform/commands). Every program's window
# opens as the player last left the game's (window/settings.h); only a
# KEEPS_WINDOW program's closing keeps its size and place for the next start.
#
# A build of the programs may name an observer of their runs
# (platform/observer.h): OBSERVER header function, the header that declares
# the function and the function, which returns the platform::Observer*. The
# delivered programs and the site's module name none; tests build programs of
# their own that do (turtles_watched_programs, turtles_web_module).
set(TURTLES_WINDOW_ICON_SIZE 64 CACHE INTERNAL "")
set(TURTLES_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated CACHE INTERNAL "")
function(turtles_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECORDED;KEEPS_WINDOW" "LIBRARY;HEADER;CLASS;TITLE;WINDOW_CLASS" "")
  if(NOT arg_LIBRARY OR NOT arg_HEADER OR NOT arg_CLASS OR NOT arg_TITLE OR NOT arg_WINDOW_CLASS)
    message(FATAL_ERROR
            "turtles_program(${name}): LIBRARY, HEADER, CLASS, TITLE and WINDOW_CLASS are needed")
  endif()
  set_property(GLOBAL APPEND PROPERTY TURTLES_PROGRAMS ${name})
  foreach(key LIBRARY HEADER CLASS TITLE WINDOW_CLASS RECORDED KEEPS_WINDOW)
    set_property(GLOBAL PROPERTY TURTLES_PROGRAM_${key}_${name} ${arg_${key}})
  endforeach()
  if(TARGET platform_window)
    turtles_window_executable(${name} ${name} ${GAME_DIR} "" "")
  endif()
endfunction()

# turtles_window_executable(TARGET NAME DIRECTORY OBSERVER_HEADER OBSERVER):
# the window's executable TARGET of the program NAME, written into DIRECTORY;
# OBSERVER_HEADER and OBSERVER empty for none.
function(turtles_window_executable target name directory observer_header observer)
  foreach(key LIBRARY HEADER CLASS TITLE WINDOW_CLASS RECORDED KEEPS_WINDOW)
    get_property(PROGRAM_${key} GLOBAL PROPERTY TURTLES_PROGRAM_${key}_${name})
  endforeach()
  foreach(flag RECORDED KEEPS_WINDOW)
    if(PROGRAM_${flag})
      set(PROGRAM_${flag} true)
    else()
      set(PROGRAM_${flag} false)
    endif()
  endforeach()
  set(PROGRAM_NAME ${name})
  set(PROGRAM_OBSERVER nullptr)
  set(PROGRAM_OBSERVER_INCLUDE "")
  if(observer)
    set(PROGRAM_OBSERVER "${observer}()")
    set(PROGRAM_OBSERVER_INCLUDE "\n#include \"${observer_header}\"")
  endif()
  set(WINDOW_ICON_SIZE ${TURTLES_WINDOW_ICON_SIZE})
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${target}_main.cpp)
  configure_file(${TURTLES_PLATFORM_DIR}/window/main.cpp.in ${main} @ONLY)
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE ${PROGRAM_LIBRARY} platform_commands)
  target_include_directories(${target} PRIVATE ${TURTLES_GENERATED_DIR})
  add_dependencies(${target} window_icon)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}
                                             RUNTIME_OUTPUT_DIRECTORY ${directory})
  foreach(files runtime_driver runtime_fonts)
    if(TARGET ${files})
      add_dependencies(${target} ${files})
    endif()
  endforeach()
endfunction()

# turtles_watched_programs(SUFFIX suffix DIRECTORY directory
#                          OBSERVER header function LIBRARY library)
#
# For tests: every program that turtles_program named built again for the
# window with an observer, as the target NAME<suffix>, the executable NAME in
# DIRECTORY, linked with the library that defines the observer. Never in the
# game folder, and not installed.
function(turtles_watched_programs)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SUFFIX;DIRECTORY;LIBRARY" "OBSERVER")
  get_property(programs GLOBAL PROPERTY TURTLES_PROGRAMS)
  list(GET arg_OBSERVER 0 header)
  list(GET arg_OBSERVER 1 observer)
  foreach(name ${programs})
    turtles_window_executable(${name}${arg_SUFFIX} ${name} ${arg_DIRECTORY} ${header}
                              ${observer})
    target_link_libraries(${name}${arg_SUFFIX} PRIVATE ${arg_LIBRARY})
  endforeach()
endfunction()

# turtles_web_module(TARGET [WORKER] [OBSERVER header function] [LIBRARIES library...]):
# a module for the page holding every program that turtles_program named, run
# by name from the page (web_run); with an observer, for tests, linked with the
# libraries that define it. A WORKER module is the page's Web Worker's, which
# holds the RECORDED programs alone, to verify and clip their recordings
# (web/worker_jobs.h) beside the game.
function(turtles_web_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WORKER" "" "OBSERVER;LIBRARIES")
  get_property(programs GLOBAL PROPERTY TURTLES_PROGRAMS)
  set(observer nullptr)
  set(PROGRAM_INCLUDES "")
  if(arg_OBSERVER)
    list(GET arg_OBSERVER 0 header)
    list(GET arg_OBSERVER 1 function)
    set(observer "${function}()")
    string(APPEND PROGRAM_INCLUDES "#include \"${header}\"\n")
  endif()
  set(PROGRAM_OBSERVER ${observer})
  set(libraries ${arg_LIBRARIES})
  set(PROGRAM_ENTRIES "")
  set(PROGRAM_REPLAYABLE "")
  foreach(name ${programs})
    get_property(header GLOBAL PROPERTY TURTLES_PROGRAM_HEADER_${name})
    get_property(class GLOBAL PROPERTY TURTLES_PROGRAM_CLASS_${name})
    get_property(library GLOBAL PROPERTY TURTLES_PROGRAM_LIBRARY_${name})
    get_property(recorded GLOBAL PROPERTY TURTLES_PROGRAM_RECORDED_${name})
    get_property(window_class GLOBAL PROPERTY TURTLES_PROGRAM_WINDOW_CLASS_${name})
    if(recorded)
      set(recorded true)
    else()
      set(recorded false)
    endif()
    list(APPEND libraries ${library})
    set(main "[] { ${class} p; p.main(); }")
    string(APPEND PROGRAM_INCLUDES "#include \"${header}\"\n")
    string(APPEND PROGRAM_ENTRIES "    {\"${name}\", ${recorded}, ${main}, \"${window_class}\"},\n")
    if(recorded)
      string(APPEND PROGRAM_REPLAYABLE "    {\"${name}\", ${main}, \"${window_class}\"},\n")
    endif()
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  if(arg_WORKER)
    configure_file(${TURTLES_PLATFORM_DIR}/web/worker_programs.cpp.in ${source} @ONLY)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${libraries} platform_web_worker)
  else()
    configure_file(${TURTLES_PLATFORM_DIR}/web/programs.cpp.in ${source} @ONLY)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${libraries} platform_web platform_web_page)
  endif()
endfunction()
