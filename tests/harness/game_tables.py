"""The game's numbers that the tests judge the programs by: the menu's nine
buttons, setup's boxes and the four tracks' drawings."""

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

