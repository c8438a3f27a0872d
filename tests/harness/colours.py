"""The colours of the sixteen-colour palette that the tests look for, as a
screenshot reads them (r, g, b)."""

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
BLUE, GREEN, RED = (0, 0, 170), (0, 170, 0), (170, 0, 0)
LIGHT_GREY, DARK_GREY = (170, 170, 170), (85, 85, 85)
LIGHT_BLUE, LIGHT_RED, YELLOW = (85, 85, 255), (255, 85, 85), (255, 255, 85)
