// What the core lays over the picture it presents, for every host alike: a
// ghost turtle, a short line in a corner (a gap to the ghost) and a message
// line (a warning). They are laid over the kept frame only while the host
// presents it and lifted off as it returns, so the emulated screens, the kept
// frame, a recording's digest and a replay's see the picture without them.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

class Machine;

// A turtle's place in the turtle field's units: x and y in 1/65536 field
// units, as TurtleField keeps them, and the heading in degrees.
struct GhostPose {
  std::int64_t x = 0, y = 0;
  int heading = 0;
  friend bool operator==(const GhostPose&, const GhostPose&) = default;
};

// How a corner line reads: a gap ahead of the ghost, behind it, or neither.
enum class Tone { plain, ahead, behind };

class Layers {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // The ghost is drawn from the next presented frame on, while the monitor
  // shows the turtle field; nullopt hides it.
  void set_ghost(std::optional<GhostPose> pose);
  // A short line in a corner until that moment of the host's clock
  // (Host::now_ns); a new one takes the place of the one shown.
  void show_corner(std::string text, Tone tone, std::int64_t until_ns);
  // A message line, wrapped to the picture's width, until then.
  void show_message(std::string text, std::int64_t until_ns);
  // Called by the scheduler before each picture is presented and whenever it
  // considers offering one for the layers alone, so that a source (the ghost)
  // can place itself for this frame.
  std::function<void(Machine&)> refresh;

  // What the scheduler asks. Whether any layer is shown, was shown in the
  // last frame the host took, or may be placed by refresh: nothing else
  // costs anything while this is false.
  bool active() const {
    return refresh || ghost_ || !corner_.text.empty() || !message_.text.empty() || !laid_.empty();
  }
  // Refreshes the layers for a frame at now and lets the lines due to end go;
  // true when the picture with them differs from the one the host last took.
  bool place(Machine& m, std::int64_t now);
  // When the layers may next change by themselves, from the next frame on:
  // next_frame while a source places them or a change waits for a frame,
  // else the end of a line.
  std::int64_t next_change(std::int64_t next_frame) const;
  // Lays the layers over the frame: changed with the places the layers lay in
  // the last frame the host took and the places they lie in now.
  std::span<const FrameRect> lay(const Machine& m, Frame& f, std::span<const FrameRect> changed);
  // Puts back what lay() covered; taken: the host took the frame.
  void lift(Frame& f, bool taken);

 private:
  struct Line {
    std::string text;
    std::int64_t until = 0;
    Tone tone = Tone::plain;
  };
  // Pixels of the frame as they were before a layer covered them.
  struct Saved {
    FrameRect at;
    std::vector<std::uint8_t> rgb;
  };
  void changed() { ++version_; }
  void save(const Frame& f, const FrameRect& r);
  void lay_ghost(const Machine& m, Frame& f);
  void lay_corner(Frame& f);
  void lay_message(Frame& f);

  std::optional<GhostPose> ghost_;
  Line corner_, message_;
  std::uint64_t version_ = 0;     // counts the changes to what is shown
  std::uint64_t presented_ = 0;   // the version of the last frame the host took
  std::uint64_t laying_ = 0;      // the version laid over the frame the host has now
  std::vector<FrameRect> laid_;   // where the layers lay in that frame
  std::vector<Saved> saved_;      // what the frame under the layers holds now
  std::vector<FrameRect> rects_;  // what lay() gave
};

}  // namespace platform
