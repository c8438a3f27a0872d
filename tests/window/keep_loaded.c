/* Preloaded into the window tests of the checked build: libraries are never
 * unloaded, so that the leak report at exit can name the library a leak lies
 * in (the GL driver is unloaded when SDL shuts down, and a leak in an unloaded
 * library has no name for the suppressions to match). */
#include <dlfcn.h>

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
