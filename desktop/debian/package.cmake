# The Debian package, made by CPack (`./run package`, or `cpack` in the build
# tree): the same programs, launchers, entries and icons as `cmake --install`,
# laid out under /usr as Debian lays out games, with the documents Debian asks
# of a package.
#
# The launchers go to /usr/games. The programs are built for one architecture,
# so they belong under /usr/lib/games, not /usr/share/games; their three small
# run-time files stay beside them in /usr/lib/games/turtles, which is then a
# complete game folder of its own, as build/<preset>/game is.
#
# Everything here is the install component `debian`, left out of a plain
# `cmake --install`, whose layout stays as it is.
set(TURTLES_MAINTAINER "turtles maintainers <maintainers@users.noreply.c-seed-88c2614f.example>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(DEB_PREFIX /usr)
set(DEB_BINDIR games)
set(DEB_PROGRAMS_DIR lib/games/turtles)
set(DEB_DOC_DIR share/doc/turtles)
set(DEB_STAGE ${CMAKE_CURRENT_BINARY_DIR}/debian)
set(deb COMPONENT debian EXCLUDE_FROM_ALL)

make_launchers(${DEB_STAGE}/games ${DEB_BINDIR} ${DEB_PROGRAMS_DIR} ${DEB_PROGRAMS_DIR})
install(TARGETS turtles setup RUNTIME DESTINATION ${DEB_PROGRAMS_DIR} ${deb})
install(FILES ${runtime_paths} DESTINATION ${DEB_PROGRAMS_DIR} ${deb})
install(PROGRAMS ${DEB_STAGE}/games/turtles ${DEB_STAGE}/games/turtles-setup
        DESTINATION ${DEB_BINDIR} ${deb})
install(DIRECTORY ${ICON_DIR}/hicolor DESTINATION share/icons ${deb})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${APP_ID}.metainfo.xml DESTINATION share/metainfo
        ${deb})
install(CODE "
  set(ENTRY_TEMPLATES ${CMAKE_CURRENT_SOURCE_DIR}/game.desktop.in=${APP_ID}
                      ${CMAKE_CURRENT_SOURCE_DIR}/setup.desktop.in=${APP_ID}.Setup)
  set(APP_ID ${APP_ID})
  set(BINDIR ${DEB_BINDIR})
  set(APPS_DIR share/applications)
  set(STAGE_DIR ${DEB_STAGE}/entries)
" ${deb})
install(SCRIPT install_entries.cmake ${deb})

# The manual pages and the documents, compressed as Debian wants them: gzip -9
# without a name or time stamp, so that each build gives the same bytes.
configure_file(debian/copyright.in ${DEB_STAGE}/doc/copyright @ONLY)
set(deb_gzipped)
foreach(doc debian/turtles.6=man/turtles.6 debian/turtles-setup.6=man/turtles-setup.6
            debian/changelog.in=doc/changelog)
  string(REPLACE "=" ";" doc ${doc})
  list(GET doc 0 source)
  list(GET doc 1 staged)
  configure_file(${source} ${DEB_STAGE}/${staged} @ONLY)
  add_custom_command(OUTPUT ${DEB_STAGE}/${staged}.gz
                     COMMAND gzip -9nf -k ${DEB_STAGE}/${staged}
                     DEPENDS ${DEB_STAGE}/${staged}
                     VERBATIM)
  list(APPEND deb_gzipped ${DEB_STAGE}/${staged}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${deb_gzipped})
install(FILES ${DEB_STAGE}/man/turtles.6.gz ${DEB_STAGE}/man/turtles-setup.6.gz
        DESTINATION share/man/man6 ${deb})
install(FILES ${DEB_STAGE}/doc/copyright ${DEB_STAGE}/doc/changelog.gz
        DESTINATION ${DEB_DOC_DIR} ${deb})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME turtles)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hot-seat time-trial turtle race for one to four players")
set(CPACK_PACKAGE_DESCRIPTION
    "A re-creation of a small MS-DOS game of 1997. Each player in turn steers\n"
    "a turtle with the arrow keys round one of four walled tracks while the\n"
    "clock runs, and the table of times is shown at the end. The menus are\n"
    "worked with the mouse.\n"
    "\n"
    "The game runs at the speed of the processor class chosen in its setup\n"
    "program, which starts by itself the first time.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TURTLES_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends, from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The install runs with DESTDIR, so the entries name /usr/games, not the
# staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${DEB_PREFIX})
set(CPACK_INSTALL_PREFIX ${DEB_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
