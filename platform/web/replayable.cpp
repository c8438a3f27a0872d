// A recording opened for its replay in either of the page's modules (web/replayable.h).
#include "web/replayable.h"

#include "sessions/load.h"

namespace platform::web {

Opened open_recording(const char* file, const Replayable* programs, int count) {
  sessions::Loaded loaded = sessions::load(file);
  if (!loaded.recording) return {.error = loaded.error};
  // A reference into the loaded recording, so use it only before the move below.
  const std::string& name = loaded.recording->start.program;
  const Replayable* of = nullptr;
  // The first entry of exactly this name wins; with a count of 0 nothing matches and the error
  // below is returned.
  for (int i = 0; i < count && !of; ++i)
    if (name == programs[i].name) of = &programs[i];
  if (!of)
    return {.error = "is a recording of " + (name.empty() ? std::string("another program") : name) +
                     ", which the page does not replay"};
  // program points into the caller's array, which must outlive the result.
  return {.recording = std::move(loaded.recording), .program = of};
}

std::function<void()> program(void (*main)()) {
  return [main] { main(); };
}

}  // namespace platform::web
