# The web preset's toolchain: Debian's Emscripten. Its optimiser needs the
# JavaScript modules of Debian's nodejs packages (acorn), which the nodejs that
# apt installs beside it does not look for; every link is given their folder.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
