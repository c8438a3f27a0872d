/* Preloaded into a program by the window tests of game controllers: SDL's
 * virtual controllers, attached inside the program's own process (where SDL
 * keeps them) and worked by the test through a FIFO named by VIRTUAL_PADS.
 * One command a line, applied in order once the program has started SDL's
 * controllers:
 *   attach N [1]      a controller of the standard layout, the test's pad N;
 *                     with 1, it has a device node as a pad on Linux has: a
 *                     pipe, named by SDL_GameControllerPath, that is written
 *                     to whenever the pad changes and closed when it goes
 *   detach N          unplugs it
 *   button N B 0|1    SDL_GameControllerButton B released or pressed
 *   axis N A V        SDL_GameControllerAxis A at V (-32768..32767)
 * Each command applied is answered by its line on the FIFO named by
 * VIRTUAL_PADS_DONE, when that is set; an attach once the program has opened
 * the controller. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kPads = 8 };
static SDL_Joystick* pads[kPads];
/* A pad's node: the pipe's two ends, and the name it goes by; -1: none. */
static int nodes[kPads][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                              {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
static char node_names[kPads][32];
/* Taken while a pad and its node are made, so that the program asking for
 * the node of a pad just attached waits until it is known. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The program's question, answered for the pads with a node; SDL answers the
 * others. */
const char* SDL_GameControllerPath(SDL_GameController* c) {
  const char* (*sdls)(SDL_GameController*);
  *(void**)&sdls = dlsym(RTLD_NEXT, "SDL_GameControllerPath");
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  const char* name = NULL;
  pthread_mutex_lock(&lock);
  for (int n = 0; n < kPads; ++n)
    if (pads[n] != NULL && nodes[n][0] >= 0 && SDL_JoystickInstanceID(pads[n]) == id)
      name = node_names[n];
  pthread_mutex_unlock(&lock);
  return name != NULL ? name : sdls != NULL ? sdls(c) : NULL;
}

static void changed(int n) {
  /* A full pipe is a node the program has not read yet: it is readable still. */
  if (nodes[n][1] >= 0 && write(nodes[n][1], "", 1) < 0 && errno != EAGAIN)
    perror("virtual pad's node");
}

static int device_of(SDL_Joystick* j) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(j);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

static void attach(int n, int with_node) {
  if (pads[n] != NULL) return;
  SDL_VirtualJoystickDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Virtual pad of the tests";
  pthread_mutex_lock(&lock);
  if (with_node && pipe2(nodes[n], O_CLOEXEC | O_NONBLOCK) == 0)
    snprintf(node_names[n], sizeof node_names[n], "/proc/self/fd/%d", nodes[n][0]);
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device >= 0) pads[n] = SDL_JoystickOpen(device);
  pthread_mutex_unlock(&lock);
  if (pads[n] == NULL) {
    fprintf(stderr, "virtual pad %d: %s\n", n, SDL_GetError());
    return;
  }
  /* Done once the program has opened it as a controller (at its next look):
   * what the pad does before that is the state it is opened with, which SDL
   * reports as no event. */
  const SDL_JoystickID id = SDL_JoystickInstanceID(pads[n]);
  for (int i = 0; i < 1000 && SDL_GameControllerFromInstanceID(id) == NULL; ++i) usleep(10000);
}

static void detach(int n) {
  if (pads[n] == NULL) return;
  const int device = device_of(pads[n]);
  pthread_mutex_lock(&lock);
  SDL_JoystickClose(pads[n]);
  pads[n] = NULL;
  if (device >= 0) SDL_JoystickDetachVirtual(device);
  for (int end = 0; end < 2; ++end) {
    if (nodes[n][end] >= 0) close(nodes[n][end]);
    nodes[n][end] = -1;
  }
  pthread_mutex_unlock(&lock);
}

static void apply(const char* line) {
  char what[16];
  int n = 0, which = 0, value = 0;
  const int got = sscanf(line, "%15s %d %d %d", what, &n, &which, &value);
  if (got < 2 || n < 0 || n >= kPads) return;
  if (strcmp(what, "attach") == 0) attach(n, got >= 3 && which == 1);
  if (strcmp(what, "detach") == 0) detach(n);
  if (got == 4 && pads[n] != NULL && strcmp(what, "button") == 0) {
    SDL_JoystickSetVirtualButton(pads[n], which, (Uint8)value);
    changed(n);
  }
  if (got == 4 && pads[n] != NULL && strcmp(what, "axis") == 0) {
    SDL_JoystickSetVirtualAxis(pads[n], which, (Sint16)value);
    changed(n);
  }
}

static void* serve(void* fifo) {
  FILE* commands = fopen((const char*)fifo, "r");
  const char* done_path = getenv("VIRTUAL_PADS_DONE");
  FILE* done = done_path != NULL ? fopen(done_path, "w") : NULL;
  if (commands == NULL) return NULL;
  char line[128];
  while (fgets(line, sizeof line, commands) != NULL) {
    while (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) usleep(10000);
    apply(line);
    if (done != NULL) {
      fputs(line, done);
      fflush(done);
    }
  }
  return NULL;
}

__attribute__((constructor)) static void start(void) {
  const char* fifo = getenv("VIRTUAL_PADS");
  if (fifo == NULL) return;
  pthread_t thread;
  if (pthread_create(&thread, NULL, serve, (void*)fifo) == 0) pthread_detach(thread);
}
