/* Preloaded into a program by bench/run: writes the monotonic time of the
 * program's first presented frame, in nanoseconds, to the file named by
 * BENCH_PRESENT_LOG, then presents as SDL would: through a renderer or
 * through the window's surface, whichever the program uses. At the program's
 * end it writes its peak resident set size in kB (VmHWM, which an exec starts
 * afresh) to the file named by BENCH_HWM_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Window SDL_Window;
typedef struct SDL_Rect SDL_Rect;

static void log_first(void) {
  static int presented = 0;
  if (presented) return;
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

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*) = NULL;
  log_first();
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real != NULL) real(renderer);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*) = NULL;
  log_first();
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  return real != NULL ? real(window) : -1;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int) = NULL;
  log_first();
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  return real != NULL ? real(window, rects, count) : -1;
}

__attribute__((destructor)) static void log_peak_memory(void) {
  const char* log = getenv("BENCH_HWM_LOG");
  FILE* status = log != NULL ? fopen("/proc/self/status", "r") : NULL;
  if (status == NULL) return;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, status) != NULL)
    if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  fclose(status);
  FILE* out = fopen(log, "w");
  if (out != NULL) {
    fprintf(out, "%ld\n", kb);
    fclose(out);
  }
}
