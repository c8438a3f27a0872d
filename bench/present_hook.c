/* Preloaded into a program by bench/run: writes the monotonic time of the
 * program's first presented frame, in nanoseconds, to the file named by
 * BENCH_PRESENT_LOG, then presents as SDL would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static int presented = 0;
  static void (*real)(SDL_Renderer*) = NULL;
  if (!presented) {
    presented = 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* log = getenv("BENCH_PRESENT_LOG");
    FILE* out = log != NULL ? fopen(log, "w") : NULL;
    if (out != NULL) {
      fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fclose(out);
    }
  }
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real != NULL) real(renderer);
}
