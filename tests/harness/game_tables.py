"""The game's numbers that the tests judge the programs by: the menu's nine
buttons, setup's boxes and the four tracks' drawings. This is their only table:
the C++ tests include the header that this module writes at configure time,

    python3 -m harness.game_tables --header PATH

and the Python tests import it.
"""

import argparse
import os
import sys

# The menu's buttons (x1, y1, x2, y2) on the 640x480 screen, edges included.
PLAY, TRACK_UP, TRACK_DOWN = (200, 40, 400, 94), (90, 105, 130, 145), (150, 105, 190, 145)
LAPS_UP, LAPS_DOWN = (90, 155, 130, 195), (150, 155, 190, 195)
PLAYERS_UP, PLAYERS_DOWN = (90, 205, 130, 245), (150, 205, 190, 245)
INFO, EXIT = (200, 250, 320, 295), (200, 300, 320, 345)
MENU_BUTTONS = {"PLAY": PLAY, "TRACK_UP": TRACK_UP, "TRACK_DOWN": TRACK_DOWN,
                "LAPS_UP": LAPS_UP, "LAPS_DOWN": LAPS_DOWN, "PLAYERS_UP": PLAYERS_UP,
                "PLAYERS_DOWN": PLAYERS_DOWN, "INFO": INFO, "EXIT": EXIT}

# Setup's boxes: Config and Quit on its first screen, the processor classes on
# its second, where " 486" lies where Config lay and Pentium where Quit lay.
CONFIG, QUIT = (250, 200, 420, 260), (250, 300, 420, 360)
CPU_386, CPU_486, CPU_PENTIUM = (250, 100, 420, 160), (250, 200, 420, 260), (250, 300, 420, 360)
SETUP_BOXES = {"CONFIG": CONFIG, "QUIT": QUIT, "CPU_386": CPU_386, "CPU_486": CPU_486,
               "CPU_PENTIUM": CPU_PENTIUM}

# The four tracks: segments (x1, y1, x2, y2, colour) of the 320x200 field in the
# order they are drawn, the walls in colour 3 and the finish line in colour 2.
FRAME = [(0, 0, 320, 0, 3), (0, 0, 0, 200, 3), (319, 0, 319, 200, 3), (319, 199, 0, 199, 3)]
FINISH = (160, 1, 160, 99, 2)
TRACKS = {
    1: FRAME + [(50, 100, 200, 100, 3), (50, 150, 50, 50, 3), (260, 100, 320, 100, 3),
                (260, 80, 260, 120, 3), (100, 0, 100, 50, 3), (100, 200, 100, 150, 3),
                (200, 50, 200, 150, 3), FINISH],
    2: FRAME + [(50, 100, 200, 100, 3), (50, 170, 50, 30, 3), (30, 30, 70, 30, 3),
                (30, 170, 70, 170, 3), (260, 100, 320, 100, 3), (260, 80, 260, 120, 3),
                (260, 80, 280, 80, 3), (260, 120, 280, 120, 3), (100, 0, 100, 50, 3),
                (100, 200, 100, 150, 3), (200, 50, 200, 150, 3), (200, 50, 280, 50, 3),
                (200, 150, 280, 150, 3), (80, 50, 120, 50, 3), (80, 150, 120, 150, 3), FINISH],
    3: FRAME + [(20, 100, 240, 100, 3), (50, 170, 50, 30, 3), (30, 30, 70, 30, 3),
                (30, 170, 70, 170, 3), (0, 135, 20, 135, 3), (0, 65, 20, 65, 3),
                (260, 100, 320, 100, 3), (260, 80, 260, 120, 3), (230, 80, 280, 80, 3),
                (230, 120, 280, 120, 3), (100, 0, 100, 50, 3), (100, 200, 100, 150, 3),
                (200, 50, 200, 150, 3), (195, 50, 280, 50, 3), (195, 150, 280, 150, 3),
                (195, 50, 195, 20, 3), (195, 150, 195, 180, 3), (260, 0, 260, 30, 3),
                (260, 200, 260, 170, 3), (180, 50, 140, 50, 3), (180, 150, 140, 150, 3),
                (145, 150, 145, 170, 3), (145, 50, 145, 30, 3), (145, 30, 125, 30, 3),
                (145, 170, 125, 170, 3), (80, 50, 120, 50, 3), (80, 150, 120, 150, 3), FINISH],
    4: [FINISH] + FRAME + [(160, 30, 160, 100, 3), (160, 30, 30, 30, 3), (30, 30, 30, 170, 3),
                           (30, 170, 290, 170, 3), (320, 140, 60, 140, 3), (60, 140, 60, 60, 3),
                           (90, 110, 90, 30, 3), (120, 140, 120, 60, 3), (160, 100, 290, 100, 3),
                           (320, 70, 190, 70, 3), (160, 40, 290, 40, 3)],
}


def _name(prefix, key):
    return "k" + prefix + "".join(word.capitalize() for word in key.split("_"))


def _braced(values):
    return "{" + ", ".join(map(str, values)) + "}"


def header():
    """The tables as C++: game_tables::kMenuPlay and the other boxes, kMenuButtons in
    the order the menu draws them, and kTracks, tracks 1 to 4."""
    lines = [
        "// Written by tests/harness/game_tables.py when CMake configures the build: the",
        "// game's numbers that the tests judge the programs by. Change them there.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <vector>",
        "",
        "namespace game_tables {",
        "",
        "// A point of the 640x480 screen.",
        "struct Point {",
        "  int x, y;",
        "};",
        "",
        "// A button or box (x1, y1, x2, y2), edges included. The tests keep boxes of",
        "// their own shapes, so it converts to any aggregate of the four in this order",
        "// and reads as an array of them too.",
        "struct Box {",
        "  int x1, y1, x2, y2;",
        "  constexpr int operator[](std::size_t i) const {",
        "    return i == 0 ? x1 : i == 1 ? y1 : i == 2 ? x2 : y2;",
        "  }",
        "  // Inside the edge lines.",
        "  constexpr Box inner() const { return {x1 + 1, y1 + 1, x2 - 1, y2 - 1}; }",
        "  // Its middle, where a player clicks it (harness.screens.inside).",
        "  constexpr Point middle() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }",
        "  template <class T>",
        "    requires requires(int v) { T{v, v, v, v}; }",
        "  constexpr operator T() const {",
        "    return T{x1, y1, x2, y2};",
        "  }",
        "};",
        "",
        "// The menu's buttons on the 640x480 screen.",
    ]
    lines += [f"inline constexpr Box {_name('Menu', k)}{_braced(v)};"
              for k, v in MENU_BUTTONS.items()]
    lines += [f"inline constexpr std::array<Box, {len(MENU_BUTTONS)}> kMenuButtons{{"
              + ", ".join(_name("Menu", k) for k in MENU_BUTTONS) + "};",
              "",
              "// Setup's boxes: Config and Quit, then the processor classes.",
              ]
    lines += [f"inline constexpr Box {_name('Setup', k)}{_braced(v)};"
              for k, v in SETUP_BOXES.items()]
    lines += ["",
              "// A segment of a track's drawing on the 320x200 field, and its colour: 3 for",
              "// a wall, 2 for the finish line.",
              "struct Segment {",
              "  int x1, y1, x2, y2, colour;",
              "};",
              "// Tracks 1 to 4, each in the order it is drawn.",
              "inline const std::array<std::vector<Segment>, 4> kTracks{{"]
    for track in sorted(TRACKS):
        lines.append("    {" + ", ".join(_braced(s) for s in TRACKS[track]) + "},")
    lines += ["}};", "", "}  // namespace game_tables", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description="Writes the game's tables as a C++ header.")
    parser.add_argument("--header", required=True, help="the header file to write")
    args = parser.parse_args()
    text = header()
    try:
        with open(args.header) as f:
            if f.read() == text:
                return 0  # as it is: its includers need not be built again
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(args.header)), exist_ok=True)
    with open(args.header, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
