// Clips in files: a run's pictures as an animated GIF (gif/clip_images.h),
// written through giflib.
//
// Supports: a clip made in memory, then its file written whole (os/file_system.h),
// so nothing is under the file's name until it is whole.
// Dependencies: giflib, the clip's images, the system's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gif/clip_images.h"
#include "platform/run.h"

namespace platform {

class HeadlessHost;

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

// Runs a program in the headless host, as its script drives it (a run as how
// gives it: its observer sees the pictures too), and writes every picture it
// presents into a clip at file, ending at the run's end. The run's exit code;
// what the run throws, it throws, leaving no clip. A clip that cannot be
// written is reported in error (empty when it was written), with no file left.
int run_into_clip(HeadlessHost& host, const std::function<void()>& program,
                  const std::filesystem::path& file, std::string& error, const Run& how = {});

}  // namespace platform
