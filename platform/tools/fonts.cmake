# The stroked fonts: fontc compiles Debian's Hershey fonts (hershey-fonts-data)
# into lcom.chr (font 8) and trip.chr (font 1) in the game folder.
set(HERSHEY_FONT_DIR /usr/share/hershey-fonts CACHE PATH "where the Hershey .jhf fonts are")
set(STROKE_FONTS lcom.chr=rowmand trip.chr=rowmant)

foreach(pair ${STROKE_FONTS})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 1 source)
  if(NOT EXISTS ${HERSHEY_FONT_DIR}/${source}.jhf)
    message(FATAL_ERROR "${HERSHEY_FONT_DIR}/${source}.jhf is missing: the stroked fonts are "
                        "compiled from the Hershey fonts; install the Debian package "
                        "hershey-fonts-data (apt-get install hershey-fonts-data)")
  endif()
endforeach()

add_executable(fontc ${CMAKE_CURRENT_LIST_DIR}/fontc.cpp)
target_include_directories(fontc PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

set(font_outputs)
foreach(pair ${STROKE_FONTS})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 output)
  list(GET pair 1 source)
  add_custom_command(
    OUTPUT ${GAME_DIR}/${output}
    COMMAND fontc ${HERSHEY_FONT_DIR}/${source}.jhf ${GAME_DIR}/${output}
    DEPENDS fontc ${HERSHEY_FONT_DIR}/${source}.jhf
    COMMENT "Compiling ${source}.jhf into ${output}"
    VERBATIM)
  list(APPEND font_outputs ${GAME_DIR}/${output})
endforeach()
add_custom_target(runtime_fonts ALL DEPENDS ${font_outputs})
