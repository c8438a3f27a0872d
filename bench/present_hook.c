/* Preloaded into a program by bench/run: writes the monotonic time of the
 * program's first presented frame, in nanoseconds, to the file named by
 * BENCH_PRESENT_LOG, then presents as SDL would: through a renderer or
 * through the window's surface, whichever the program uses. At the program's
 * end it writes its peak resident set size in kB (VmHWM, which an exec starts
 * afresh) to the file named by BENCH_HWM_LOG.
 *
 * With BENCH_PRESENT_TRACE naming a file, every present is written there too,
 * for the bare program (bare_bench.c) to present the same at the same moments:
 *   present NS PATH WIDTH HEIGHT COUNT X Y W H ...
 * PATH is "surface" or "renderer", WIDTH x HEIGHT the window's drawable size,
 * and the rectangles those pushed (a whole present: the whole window). The
 * lines are held in memory and written at the end, so that tracing costs the
 * program nothing but a formatted line a present. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Window SDL_Window;
typedef struct SDL_Rect {
  int x, y, w, h;
} SDL_Rect;

static long long now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void log_first(void) {
  static int presented = 0;
  if (presented) return;
  presented = 1;
  const long long now = now_ns();
  const char* log = getenv("BENCH_PRESENT_LOG");
  FILE* out = log != NULL ? fopen(log, "w") : NULL;
  if (out != NULL) {
    fprintf(out, "%lld\n", now);
    fclose(out);
  }
}

/* The trace, in a buffer of its own that grows as needed. */
static char* trace;
static size_t trace_used, trace_size;

static void trace_line(const char* path, SDL_Window* window, const SDL_Rect* rects, int count) {
  static int wanted = -1;
  if (wanted < 0) wanted = getenv("BENCH_PRESENT_TRACE") != NULL;
  if (!wanted) return;
  const long long now = now_ns();
  static void (*drawable)(SDL_Window*, int*, int*) = NULL;
  if (drawable == NULL) *(void**)&drawable = dlsym(RTLD_DEFAULT, "SDL_GetWindowSizeInPixels");
  int w = 0, h = 0;
  if (drawable != NULL && window != NULL) drawable(window, &w, &h);
  const SDL_Rect all = {0, 0, w, h};
  if (rects == NULL || count <= 0) rects = &all, count = 1;
  const size_t most = 96 + (size_t)count * 48;
  if (trace_size - trace_used < most) {
    const size_t size = (trace_size + most) * 2;
    char* grown = realloc(trace, size);
    if (grown == NULL) return;
    trace = grown;
    trace_size = size;
  }
  trace_used += (size_t)snprintf(trace + trace_used, trace_size - trace_used,
                                 "present %lld %s %d %d %d", now, path, w, h, count);
  for (int i = 0; i < count; ++i)
    trace_used += (size_t)snprintf(trace + trace_used, trace_size - trace_used, " %d %d %d %d",
                                   rects[i].x, rects[i].y, rects[i].w, rects[i].h);
  trace[trace_used++] = '\n';
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*) = NULL;
  static SDL_Window* (*window_of)(SDL_Renderer*) = NULL;
  log_first();
  if (window_of == NULL) *(void**)&window_of = dlsym(RTLD_DEFAULT, "SDL_RenderGetWindow");
  trace_line("renderer", window_of != NULL ? window_of(renderer) : NULL, NULL, 0);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real != NULL) real(renderer);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*) = NULL;
  log_first();
  trace_line("surface", window, NULL, 0);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  return real != NULL ? real(window) : -1;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int) = NULL;
  log_first();
  trace_line("surface", window, rects, count);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  return real != NULL ? real(window, rects, count) : -1;
}

static void write_trace(void) {
  const char* name = getenv("BENCH_PRESENT_TRACE");
  FILE* out = name != NULL ? fopen(name, "w") : NULL;
  if (out == NULL) return;
  if (trace_used > 0) fwrite(trace, 1, trace_used, out);
  fclose(out);
}

static void log_peak_memory(void) {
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

__attribute__((destructor)) static void at_end(void) {
  write_trace();
  log_peak_memory();
}
