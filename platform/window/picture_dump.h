// A test hook of the window tests: with PLATFORM_PICTURE_DUMP=FILE in the
// environment and FILE.request present, the picture a full compose gives now,
// scaled as the window scales it, is written to FILE as a PPM image; then the
// process stops itself, so that the window can be read as it was presented,
// until it is continued.
#pragma once

#include <SDL.h>

namespace platform::picture_dump {

// Whether a dump is asked for now.
bool asked();
// Writes the surface as the dump and stops the process.
void write(SDL_Surface* surface);

}  // namespace platform::picture_dump
