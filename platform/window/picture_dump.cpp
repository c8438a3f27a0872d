/*
 * Serves a picture on request through files: asked() looks for the request, and write() stores the
 * surface, removes the request and stops the process.
 */
#include "picture_dump.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::picture_dump {

namespace {
const char* file() {
  static const char* const name = std::getenv("PLATFORM_PICTURE_DUMP");
  return name != nullptr && *name != '\0' ? name : nullptr;
}
}  // namespace

bool asked() {
  return file() != nullptr && access((std::string(file()) + ".request").c_str(), F_OK) == 0;
}

void write(SDL_Surface* s) {
  // Written beside the target and renamed once closed, so a reader waiting for the file finds it
  // complete.
  const std::string part = std::string(file()) + ".part";
  if (FILE* out = std::fopen(part.c_str(), "wb")) {
    std::fprintf(out, "P6\n%d %d\n255\n", s->w, s->h);
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        Uint32 v = 0;
        std::memcpy(&v,
                    static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 rgb[3];
        SDL_GetRGB(v, s->format, &rgb[0], &rgb[1], &rgb[2]);
        std::fwrite(rgb, 1, 3, out);
      }
    std::fclose(out);
    std::rename(part.c_str(), file());
  }
  // Removed before the stop, or the continued process would find the same request and stop again.
  std::remove((std::string(file()) + ".request").c_str());
  raise(SIGSTOP);
}

}  // namespace platform::picture_dump
