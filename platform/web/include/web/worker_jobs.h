// The jobs of the page's worker module (worker_jobs.cpp): a recording checked
// by its replay at full speed, or made into a clip, in a Web Worker beside
// the game the page runs. Each says in one line what became of it (the
// worker's web_worker_line): why the recording cannot be used, that it does
// not reproduce on this build, or (a verification) that it does, with its times.
#pragma once

#include "web/replayable.h"

namespace platform::web {

// Whether the recording in file, replayed in folder (laid out for it as
// every host lays out a replay's folder), reproduces on this build.
bool verify(const char* label, const char* file, const char* folder, const Replayable* programs,
            int count);

// Replays the recording in file as verify() does, its pictures made into a
// clip's images for the worker's encoder: whether the clip is whole.
bool clip(const char* label, const char* file, const char* folder, const Replayable* programs,
          int count);

}  // namespace platform::web
