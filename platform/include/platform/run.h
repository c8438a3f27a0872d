// One run of a program: what it is given besides its host. The host is the
// device, the same for any run; who watches a run, who records it or what
// recording it plays, and what is done at its end belong to that run alone.
#pragma once

#include <functional>

#include "platform/host.h"

namespace platform {

class Observer;
namespace record {
class Recorder;
class Replayer;
}  // namespace record

struct Run {
  // Who watches the run, if anyone (tests and benchmarks).
  Observer* observer = nullptr;
  // Who records the run, if anyone; or the recording it plays in place of the
  // host's input (platform/recording.h).
  record::Recorder* recorder = nullptr;
  record::Replayer* replayer = nullptr;
  // Called once the program has ended, with its exit code; the machine is still there.
  std::function<void(Machine&, int code)> on_end = nullptr;
};

// Runs a program on a fresh machine over the host; returns its exit code.
int run(Host& host, const std::function<void()>& program, const Run& how = {});

}  // namespace platform
