# Names the site's build: the build id is a hash of every file of the site (and
# of the two files written here, before they are written), shown on the page
# and naming the offline worker's cache, whose list of files with their SHA-256
# the worker checks what it keeps against.
#
#   cmake -DSITE_DIR=DIR -DSOURCE_DIR=web "-DMINIFY=node;web/minify.js" -P stamp.cmake
#
# Writes DIR/index.html and DIR/sw.js from their sources in SOURCE_DIR (the
# worker minified by the MINIFY command where one is given, as the build gives
# the one it minifies the site's other scripts with), and
# beside each script, style sheet and module its gzipped copy (NAME.gz) for
# static servers that send those to browsers that take gzip.
#
# The page is told the size and SHA-256 of each file it fetches itself (the
# module and the run-time files), to show how far a load has come and to know
# a file that is not this build's.
#
# The large icon is for the browser's installer alone, which keeps the icons
# of an installed app itself: the worker leaves it out of its cache. The
# page's Web Worker, its module and the clips' encoder are kept once a page
# first asks for them, checked as the rest.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(NOT_KEPT icon-512.png)
set(KEPT_LATER worker.js worker_programs.js worker_programs.wasm clip_encoder.js omggif.js)
foreach(var SITE_DIR SOURCE_DIR)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} names no folder: '${${var}}'")
  endif()
endforeach()

file(GLOB names RELATIVE ${SITE_DIR} LIST_DIRECTORIES false ${SITE_DIR}/*)
list(REMOVE_ITEM names index.html sw.js)
list(FILTER names EXCLUDE REGEX "\\.gz$")
list(SORT names)
file(READ ${SOURCE_DIR}/index.html page)
file(READ ${SOURCE_DIR}/sw.js worker)
set(digest_of_all "${page}${worker}")
foreach(name ${names})
  file(SHA256 ${SITE_DIR}/${name} sum)
  set(sum_${name} ${sum})
  string(APPEND digest_of_all "${name} ${sum}\n")
endforeach()
string(SHA256 build_id "${digest_of_all}")
string(SUBSTRING ${build_id} 0 12 BUILD_ID)

include(${SOURCE_DIR}/runtime_files.cmake)
set(LOADED_FILES "")
foreach(name programs.js programs.wasm ${RUNTIME_FILES})
  if(NOT name IN_LIST names)
    continue()  # a site made without it: the page finds it missing
  endif()
  file(SIZE ${SITE_DIR}/${name} size)
  if(LOADED_FILES)
    string(APPEND LOADED_FILES ",")
  endif()
  string(APPEND LOADED_FILES "\"${name}\":[${size},\"${sum_${name}}\"]")
endforeach()
set(LOADED_FILES "{${LOADED_FILES}}")
configure_file(${SOURCE_DIR}/index.html ${SITE_DIR}/index.html @ONLY)
file(SHA256 ${SITE_DIR}/index.html sum_index.html)
set(SITE_FILES "{\n  \"index.html\": \"${sum_index.html}\"")
set(kept ${names})
list(REMOVE_ITEM kept ${NOT_KEPT})
foreach(name ${kept})
  string(APPEND SITE_FILES ",\n  \"${name}\": \"${sum_${name}}\"")
endforeach()
string(APPEND SITE_FILES "\n}")
set(LATER_FILES "")
foreach(name ${KEPT_LATER})
  if(name IN_LIST kept)
    if(LATER_FILES)
      string(APPEND LATER_FILES ", ")
    endif()
    string(APPEND LATER_FILES "\"${name}\"")
  endif()
endforeach()
set(LATER_FILES "[${LATER_FILES}]")
configure_file(${SOURCE_DIR}/sw.js ${SITE_DIR}/sw.js @ONLY)
if(MINIFY)
  execute_process(COMMAND ${MINIFY} ${SITE_DIR}/sw.js ${SITE_DIR}/sw.js RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the worker could not be minified")
  endif()
endif()

file(GLOB compressible LIST_DIRECTORIES false ${SITE_DIR}/*.js ${SITE_DIR}/*.css
     ${SITE_DIR}/*.wasm)
foreach(path ${compressible})
  execute_process(COMMAND gzip -9 -n -k -f ${path} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${path}")
  endif()
endforeach()
message(STATUS "The site's build: ${BUILD_ID}")
