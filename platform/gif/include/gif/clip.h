// Clips: a run's pictures as an animated GIF, through giflib.
//
// Supports: the pictures as a host presents them (platform/host.h, the
// headless host's on_frame), each with its emulated time, whatever display
// they come from. The clip is the 4:3 picture at 640x480: the graphics screen
// as it is, the field's and the text screen's pixels repeated to fill it as
// the nearest pixel does, so every picture keeps its own colours exactly.
// Colours: the 16 standard ones in the global table; a picture with others
// (a palette changed) has a table of its own, so the clip is always lossless.
// Each picture after the first stores only the rectangle around what changed,
// its unchanged pixels transparent. The clip loops.
// Limitations: GIF counts time in hundredths of a second, and viewers hold a
// picture shorter than 2 of them longer than it should be: the clip's time
// runs in steps of 20 ms, and a step shows the last picture presented by its
// end (at or before it, from the first picture on). A run with no picture
// makes no clip.
// Dependencies: giflib, the platform core.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/types.h"

namespace platform {

class HeadlessHost;

namespace clip {
// The clip's picture, and its step of time.
inline constexpr int kWidth = 640, kHeight = 480;
inline constexpr std::int64_t kStepNs = 20'000'000;
}  // namespace clip

class ClipWriter {
 public:
  // A clip to be written to file; nothing is under that name until finish()
  // has written it whole.
  explicit ClipWriter(std::filesystem::path file);
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  // A picture presented at at_ns; the times never go back.
  void add(std::int64_t at_ns, const Frame& frame);
  // The run ended at end_ns: the last picture shows until then (one step at
  // least). False when the clip could not be made, with the reason in error().
  bool finish(std::int64_t end_ns);
  const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs a program in the headless host, as its script drives it, and writes every
// picture it presents into a clip at file, ending at the run's end. The run's
// exit code; what the run throws, it throws, leaving no clip. A clip that cannot
// be written is reported in error (empty when it was written), with no file
// left.
int run_into_clip(HeadlessHost& host, const std::function<void()>& program,
                  const std::filesystem::path& file, std::string& error);

}  // namespace platform
