// The jobs of the page's worker module (web/worker_jobs.h); page/worker.js
// starts it and hands it the jobs.
#include "web/worker_jobs.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "gif/clip_images.h"
#include "platform/observer.h"
#include "platform/recording.h"
#include "platform/run.h"
#include "sessions/folder.h"
#include "sessions/replay_folder.h"
#include "web/page_protocol.h"
#include "worker_host.h"

// The worker's side (worker_side.js): a line for the page, of a kind
// (page_protocol.h); a clip's images for the worker's encoder: its global
// table and its size first, then each image as it comes (0 when it could not
// be taken).
extern "C" {
void web_worker_line(const char* line, int kind);
void web_worker_clip_begin(const std::uint32_t* colours, int count, int width, int height);
int web_worker_clip_image(int x, int y, int w, int h, const std::uint8_t* pixels,
                          const std::uint32_t* colours, int count, int transparent, int delay_cs);
}

namespace platform::web {

namespace {

const char* const kBuild = TURTLES_VERSION;
// The game folder, whose run-time files the page hands the worker: its working folder.
const sessions::FilesFolder kGame(".");

void say(const std::string& line, ReplayLine kind) { web_worker_line(line.c_str(), kind); }

// The recording in file, with folder laid out for its replay; none when the
// page has been told why not.
std::optional<Opened> prepare(const std::string& label, const char* file, const char* folder,
                              const Replayable* programs, int count) {
  Opened opened = open_recording(file, programs, count);
  if (opened.recording) {
    sessions::FilesFolder replay(folder);
    opened.error = sessions::lay_out_replay(kGame, replay, *opened.recording);
    if (opened.error.empty()) return opened;
  }
  say(label + ": " + opened.error, kReplayUnusable);
  return std::nullopt;
}

// The recording replayed to its end in folder, its pictures going to images
// when there are any: the replayer, which says whether they matched.
struct Replayed {
  explicit Replayed(const record::Recording& r) : replayer(r) {}
  record::Replayer replayer;
  std::int64_t end_ns = 0;
};
void replay(const Opened& opened, const char* folder, ClipImages* images, Replayed& out) {
  const record::Recording& r = *opened.recording;
  WorkerHost host({.display = r.start.display,
                   .start_time_of_day_ns = r.start.time_of_day_ns,
                   .directory = folder},
                  record::shown_length(r), images);
  run(host, program(opened.program->main),
      {.replayer = &out.replayer, .on_end = [&out](Machine& m, int) { out.end_ns = shown_ns(m); }});
}

// What the page says of a recording that did not reproduce: the build that
// made it, and where it went apart.
std::string apart(const std::string& label, const record::Recording& r,
                  const record::Replayer& replayer) {
  return label + ": does not reproduce on this build (" + kBuild + "); it was made by " +
         r.start.program + " " + r.start.build + ": " +
         replayer.desync().value_or("the replay did not reach the recording's end");
}

// The times a recording that reproduced is proof of: each series' best race.
std::string verified(const std::string& label, const record::Recording& r,
                     const record::Replayer& replayer) {
  std::string line = label + ": verified on this build";
  if (replayer.series().empty()) return line + " (no race ended in it)";
  line += ", class " + std::to_string(r.start.processor_class);
  for (const record::Series& s : replayer.series()) {
    line += ": track " + std::to_string(s.track) + ", " + std::to_string(s.laps) +
            (s.laps == 1 ? " lap" : " laps");
    if (!s.times.empty())
      line += ", " + record::seconds(static_cast<std::int64_t>(
                                         *std::min_element(s.times.begin(), s.times.end())) *
                                     10'000'000);
  }
  return line;
}

}  // namespace

bool verify(const char* label, const char* file, const char* folder, const Replayable* programs,
            int count) {
  const std::string name(label);
  const std::optional<Opened> opened = prepare(name, file, folder, programs, count);
  if (!opened) return false;
  Replayed replayed(*opened->recording);
  replay(*opened, folder, nullptr, replayed);
  if (!replayed.replayer.matched()) {
    say(apart(name, *opened->recording, replayed.replayer), kReplayDesync);
    return false;
  }
  say(verified(name, *opened->recording, replayed.replayer), kReplayVerified);
  return true;
}

// A replay that goes apart makes no clip (said as a verification's is), nor
// does one the encoder could not take.
bool clip(const char* label, const char* file, const char* folder, const Replayable* programs,
          int count) {
  const std::string name(label);
  const std::optional<Opened> opened = prepare(name, file, folder, programs, count);
  if (!opened) return false;
  const auto colours = clip::global_colours();
  web_worker_clip_begin(colours.data(), static_cast<int>(colours.size()), clip::kWidth,
                        clip::kHeight);
  ClipImages images([](const clip::Image& i) {
    return web_worker_clip_image(i.x, i.y, i.w, i.h, i.pixels.data(), i.colours.data(),
                                 static_cast<int>(i.colours.size()), i.transparent,
                                 i.delay_cs) != 0;
  });
  Replayed replayed(*opened->recording);
  replay(*opened, folder, &images, replayed);
  if (!replayed.replayer.matched()) {
    say(apart(name, *opened->recording, replayed.replayer), kReplayDesync);
    return false;
  }
  if (!images.finish(replayed.end_ns)) {
    say(name + ": no clip is made: " +
            (images.error().empty() ? std::string("the page could not take it") : images.error()),
        kReplayUnusable);
    return false;
  }
  return true;
}

}  // namespace platform::web
