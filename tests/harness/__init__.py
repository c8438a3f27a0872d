"""What the Python test scripts and the benchmarks share.

core: failures, waiting, the tools a script needs and its command line.
x11: a private Xvfb (with openbox when asked) and the X input of a player.
probe: the window host's probe program and its report.
colours: the sixteen-colour palette's colours as a screenshot reads them.
game_tables: the menu's and setup's boxes and the tracks' drawings, the one
  table the Python and the C++ tests check against (the C++ header is made
  from it).
screens: the programs' screens and messages as the tests recognise them.
programs: turtles and setup run from the game folder, and their windows.
installed: an installed or unpacked game, and a new player who runs it.
browser: a loopback site and a headless Chromium spoken to over its pipe.
painting: how the page paints its canvas, and when it first did, watched from
  outside the page.

The scripts find the package through PYTHONPATH, which CMake and bench/run
set to the tests folder.
"""
