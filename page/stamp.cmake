# Names the site's build: the build id is a hash of every file of the site (and
# of the two files written here, before they are written), shown on the page
# and naming the offline worker's cache, whose list of files with their SHA-256
# the worker checks what it keeps against.
#
#   cmake -DSITE_DIR=DIR -DSOURCE_DIR=web -P stamp.cmake
#
# Writes DIR/index.html and DIR/sw.js from their sources in SOURCE_DIR.
#
# The large icon is for the browser's installer alone, which keeps the icons
# of an installed app itself: the worker leaves it out of its cache.
set(NOT_KEPT icon-512.png)
foreach(var SITE_DIR SOURCE_DIR)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} names no folder: '${${var}}'")
  endif()
endforeach()

file(GLOB names RELATIVE ${SITE_DIR} LIST_DIRECTORIES false ${SITE_DIR}/*)
list(REMOVE_ITEM names index.html sw.js)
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

configure_file(${SOURCE_DIR}/index.html ${SITE_DIR}/index.html @ONLY)
file(SHA256 ${SITE_DIR}/index.html sum_index.html)
set(SITE_FILES "{\n  \"index.html\": \"${sum_index.html}\"")
set(kept ${names})
list(REMOVE_ITEM kept ${NOT_KEPT})
foreach(name ${kept})
  string(APPEND SITE_FILES ",\n  \"${name}\": \"${sum_${name}}\"")
endforeach()
string(APPEND SITE_FILES "\n}")
configure_file(${SOURCE_DIR}/sw.js ${SITE_DIR}/sw.js @ONLY)
message(STATUS "The site's build: ${BUILD_ID}")
