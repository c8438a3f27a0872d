// The frame composer: the current display's indexed framebuffer through its
// palette into RGB, and the mouse pointer on top when the driver shows it; in
// text mode the text screen. The pointer is never drawn into a framebuffer. A
// kept frame is updated in place where the displays were written, so a moving
// picture costs only what changed. The whole picture is platform/picture.h.
#pragma once

#include <array>
#include <vector>

#include "platform/types.h"

namespace platform {

class Machine;

// A composed picture kept from one frame to the next.
class KeptFrame {
 public:
  const Frame& frame() const { return frame_; }
  // The frame to lay the layers over while the host presents it; they are
  // lifted off again before anything else sees it (core/video/layers.h).
  Frame& under_layers() { return frame_; }
  // Where the last update changed the frame; the whole frame when it was
  // composed afresh (a mode switch, a palette change, the first frame).
  const std::vector<FrameRect>& changed() const { return changed_; }

 private:
  friend void update(Machine& m, KeptFrame& kept);
  Frame frame_;
  std::vector<FrameRect> changed_;
  // What the frame shows, so that an update knows what to compose again.
  bool valid_ = false;
  Monitor monitor_ = Monitor::text;
  std::array<Rgb, 16> colours_{};
  bool pointer_ = false;  // drawn at (pointer_x_, pointer_y_)
  int pointer_x_ = 0, pointer_y_ = 0;
};

// Brings a kept frame up to what picture::compose gives now, composing only
// the pixels written since the last update, the pointer's old and new places,
// and everything after a mode switch or a palette change. One kept frame per
// machine: an update takes the displays' record of what was written.
void update(Machine& m, KeptFrame& kept);

}  // namespace platform
